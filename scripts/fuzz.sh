#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds each (default 60), seeded from
# tests/fixtures, with the formats' dictionary. Crashes are kept in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
seconds=${1:-60}
ensure_packages "${BUILD_PACKAGES[@]}" clang libclang-rt-14-dev
configure_and_build fuzz
mkdir -p build-fuzz/crashes
status=0
for target in build-fuzz/fuzz/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    corpus=build-fuzz/corpus/$name
    mkdir -p "$corpus"
    case "$name" in
        fuzz_board_script) seeds=$(ls tests/fixtures/*.scr tests/fixtures/*/*.scr examples/*.scr 2>/dev/null || true) ;;
        fuzz_drill_file) seeds=$(ls tests/fixtures/*.drd tests/fixtures/*/*.drd examples/*.drd 2>/dev/null || true) ;;
        *) seeds=$(ls tests/fixtures/*.reg tests/fixtures/*/*.reg 2>/dev/null || true) ;;
    esac
    for s in $seeds; do cp -n "$s" "$corpus/" 2>/dev/null || true; done
    echo "fuzzing $name for ${seconds}s"
    if ! "$target" "$corpus" -dict=fuzz/formats.dict -max_total_time="$seconds" -max_len=70000 \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix=build-fuzz/crashes/"$name"- 2>build-fuzz/"$name".log; then
        echo "$name found a failure:"
        tail -40 build-fuzz/"$name".log
        status=1
    else
        grep -E "stat::number_of_executed_units" build-fuzz/"$name".log || true
    fi
done
exit $status
