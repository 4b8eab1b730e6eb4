#!/usr/bin/env bash
# ./run hands its arguments to the viewer as the viewer takes them (joined by
# single blanks into one path), and the headless fallback paints that path.
#   run_test.sh RUN_SCRIPT PELMORATH_RENDER EXAMPLES_DIR
# ./run runs from a folder of its own here: its package and build steps are
# stubbed, the viewer is a stub that writes down its arguments, the renderer
# is the real one.
set -euo pipefail
run_script=$1 render=$2 examples=$3

work=$(mktemp -d "${TMPDIR:-/tmp}/pelmorath-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

mkdir -p "$work/scripts" "$work/build/tools" "$work/examples"
cp "$run_script" "$work/run"
cat >"$work/scripts/deps.sh" <<'EOF'
BUILD_PACKAGES=()
ensure_packages() { :; }
configure_and_build() { :; }
EOF
cat >"$work/build/pelmorath-preview" <<'EOF'
#!/usr/bin/env bash
printf '[%s]\n' "$@" >"$(dirname "$0")/viewer-args"
EOF
chmod +x "$work/build/pelmorath-preview"
ln -s "$render" "$work/build/tools/pelmorath-render"
cp "$examples/demo.scr" "$examples/demo.drd" "$work/examples/"
cp "$examples/demo.scr" "$work/my board.scr"
cp "$examples/demo.drd" "$work/my board.drd"

# With a display: the arguments reach the viewer as given.
cases=(
    "|[examples/demo.scr]"                  # none: the bundled example
    "my board.scr|[my][board.scr]"          # two words
    "my  board.scr|[my  board.scr]"         # one quoted argument keeps its blanks
    "--help|[--help]"
)
for c in "${cases[@]}"; do
    args=${c%%|*} want=${c#*|}
    rm -f "$work/build/viewer-args"
    case "$args" in
        "") DISPLAY=:99 "$work/run" ;;
        "my board.scr") DISPLAY=:99 "$work/run" my board.scr ;;
        *) DISPLAY=:99 "$work/run" "$args" ;;
    esac
    got=$(tr -d '\n' 2>/dev/null <"$work/build/viewer-args" || echo "(viewer not started)")
    [ "$got" = "$want" ] || fail "./run $args: the viewer got $got, not $want"
done

# Without one: --help still goes to the viewer, which answers without a display.
rm -f "$work/build/viewer-args"
env -u DISPLAY -u WAYLAND_DISPLAY "$work/run" --help >/dev/null
got=$(tr -d '\n' 2>/dev/null <"$work/build/viewer-args" || echo "(viewer not started)")
[ "$got" = "[--help]" ] || fail "./run --help without a display: the viewer got $got"

# Without one, ./run my board.scr paints "my board.scr" (the example's totals),
# and nothing says it cannot open "my".
if out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/run" my board.scr 2>"$work/err"); then
    grep -q 'total displacement = 48.572", milled 20.720"' <<<"$out" ||
        fail "./run my board.scr without a display did not paint the board: $out"
    [ ! -s "$work/err" ] || fail "./run my board.scr without a display said: $(cat "$work/err")"
    [ -s "$work/build/preview.png" ] || fail "./run my board.scr without a display wrote no build/preview.png"
else
    fail "./run my board.scr without a display exited $?: $(cat "$work/err")"
fi

[ $failures -eq 0 ] && echo "./run passes its arguments as the viewer takes them"
[ $failures -eq 0 ]
