#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds each (default 60), one process
# per target, seeded from the board scripts, drill files and stores of
# tests/fixtures and examples/, with the formats' dictionary.
# Prints one line per target; on a crash, the report's head and the input,
# kept in build-fuzz/crashes/, and the exit status is 1.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
seconds=${1:-60}
[[ $seconds =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || { echo "usage: scripts/fuzz.sh [SECONDS]" >&2; exit 2; }
# llvm gives llvm-symbolizer, so a crash report names functions and lines.
ensure_packages "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev llvm
# Warnings are errors for g++ in CI; clang's own extra warnings do not stop
# the fuzzing.
targets=()
for source in fuzz/fuzz_*.cpp; do
    name=$(basename "$source" .cpp)
    [ "$name" = fuzz_support ] || targets+=("$name")
done
buildlog=$(mktemp)
trap 'rm -f "$buildlog"' EXIT
if ! { cmake --preset fuzz -DPELMORATH_WERROR=OFF && cmake --build --preset fuzz --target "${targets[@]}"; } \
    >"$buildlog" 2>&1; then
    tail -40 "$buildlog"
    exit 1
fi

seeds_of() {
    case "$1" in
        fuzz_board_script) find tests/fixtures examples -type f -name '*.scr' ;;
        fuzz_drill_file) find tests/fixtures examples -type f -name '*.drd' ;;
        fuzz_registry_store | fuzz_settings_store) find tests/fixtures examples -type f -name '*.reg' ;;
        fuzz_file_kind) find tests/fixtures examples -type f \( -name '*.scr' -o -name '*.drd' -o -name '*.png' \) ;;
    esac
}

mkdir -p build-fuzz/crashes build-fuzz/logs
status=0
found=0
for name in "${targets[@]}"; do
    target=build-fuzz/fuzz/$name
    [ -x "$target" ] || { echo "$name: not built"; status=1; continue; }
    found=$((found + 1))
    corpus=build-fuzz/corpus/$name
    log=build-fuzz/logs/$name.log
    mkdir -p "$corpus"
    seeds_of "$name" | while read -r seed; do cp "$seed" "$corpus/seed-${seed//\//-}"; done
    # The time limit counts from the start of fuzzing; reading a corpus left by
    # earlier runs comes on top, so the outer limit allows for it.
    rc=0
    timeout --signal=KILL $((seconds + 300)) "$target" "$corpus" -dict=fuzz/formats.dict \
        -max_total_time="$seconds" -max_len=70000 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/crashes/"$name"- >"$log" 2>&1 || rc=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    if [ $rc -eq 0 ] && [ -n "$runs" ]; then
        echo "$name: ${runs} executions in ${seconds} s, no failure"
        continue
    fi
    status=1
    if [ $rc -eq 137 ]; then
        echo "$name: did not end within $((seconds + 300)) s"
    else
        echo "$name: FAILED after ${runs:-?} executions (exit $rc); log $log"
    fi
    grep -m1 -A16 -E '^==[0-9]+==ERROR|runtime error|deadly signal|ALARM|out-of-memory' "$log" | grep -v ' in fuzzer::' | head -16 || true
    grep -E '^(artifact_prefix|Test unit written to)' "$log" | tail -1 || true
done
if [ $found -eq 0 ]; then
    echo "no fuzz targets were built"
    exit 1
fi
exit $status
