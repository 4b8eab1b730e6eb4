#!/usr/bin/env bash
# Compiles the core (src/render, src/input, src/settings, src/shell; not the
# POSIX entry point) with MinGW-w64 against the real Windows headers, compile
# only, warnings as errors; then checks every constant, type, structure and
# function that our own half of src/platform/win32.h declares against those
# headers. So our names, types and constants never drift from the real ones.
# With g++-mingw-w64-x86-64 installed, the 64-bit headers are checked too.
# Without the 32-bit compiler it says so in one line and succeeds.
set -euo pipefail
cd "$(dirname "$0")/.."

# The posix-thread flavour, as the Windows builds use (the reader's workers
# need std::thread and std::mutex).
primary=${PELMORATH_MINGW_CXX:-i686-w64-mingw32-g++-posix}
if ! command -v "$primary" >/dev/null 2>&1; then
    echo "Windows compile check skipped: $primary not found (Debian package g++-mingw-w64-i686)"
    exit 0
fi
compilers=("$primary")
if [ -z "${PELMORATH_MINGW_CXX:-}" ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
    compilers+=(x86_64-w64-mingw32-g++-posix)
fi
host_cxx=${CXX:-g++}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The version header CMake configures, made here from project(... VERSION ...)
# the same way, so the check needs no build tree.
mkdir -p "$work/generated"
cmake -D "PROJECT_SOURCE=$PWD" -D "OUT=$work/generated/pelmorath_version.h" -P cmake/configure-version.cmake

mapfile -t sources < <(find src/render src/input src/settings src/shell -maxdepth 1 -name '*.cpp' \
    ! -name posix_main.cpp 2>/dev/null | sort)
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

status=0
for cxx in "${compilers[@]}"; do
    out=$work/$cxx
    mkdir -p "$out"
    if [ ${#sources[@]} -gt 0 ]; then
        # One log per source; a failing source leaves its log behind.
        printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c '
            log="$1/$(echo "$3" | tr / _).log"
            if "$2" -std=c++20 -Wall -Wextra -Wpedantic -Werror -O2 -Isrc -I"$4" -c "$3" \
                -o "$log.o" >"$log" 2>&1; then rm -f "$log"; fi
        ' sh "$out" "$cxx" {} "$work/generated"
        failed=$(find "$out" -name '*.log' | sort)
        if [ -n "$failed" ]; then
            cat $failed >&2
            echo "Windows compile check FAILED: $(echo "$failed" | wc -l) of ${#sources[@]} core sources do not compile against the real Windows headers ($cxx)" >&2
            status=1
        else
            echo "Windows compile check: ${#sources[@]} core sources compile against the real Windows headers ($cxx)"
        fi
    fi

    if ! command -v "$host_cxx" >/dev/null 2>&1; then
        echo "Windows declaration check skipped: no host compiler $host_cxx"
        continue
    fi
    probe=$out/declaration_probe.cpp
    if ! tests/windows/declaration_probe.sh "$host_cxx" src "$probe" >"$out/probe.log" 2>&1; then
        cat "$out/probe.log" >&2
        echo "Windows declaration check FAILED: the probe of src/platform/win32.h could not be generated" >&2
        status=1
        continue
    fi
    checks=$(grep -c '^static_assert' "$probe" || true)
    if ! "$host_cxx" -std=c++20 -fsyntax-only -Isrc -x c++ "$probe" >"$out/host.log" 2>&1; then
        cat "$out/host.log" >&2
        echo "Windows declaration check FAILED: the probe does not hold for our own declarations (a fault of tests/windows/declaration_probe.sh)" >&2
        status=1
    elif ! "$cxx" -std=c++20 -fsyntax-only -Isrc -x c++ "$probe" >"$out/target.log" 2>&1; then
        grep -E 'error' "$out/target.log" >&2 || cat "$out/target.log" >&2
        echo "Windows declaration check FAILED: src/platform/win32.h differs from the real Windows headers ($cxx); each failed assertion above names the declaration" >&2
        status=1
    else
        echo "Windows declaration check: $checks declarations of src/platform/win32.h agree with the real Windows headers ($cxx)"
    fi
done
exit $status
