#!/usr/bin/env bash
# The board script path is the command-line tail that the Windows start-up
# code hands WinMain: everything after the program name and the blanks after
# it, unchanged. It shows in the title and is the name the readers try.
. "$(dirname "$0")/lib.sh"

reg_clear
# Tail as given to the launcher (printf text), then the script path expected.
cases=(
    ' board.scr|board.scr'
    ' two  words  |two  words  '
    ' "quoted path.scr"|"quoted path.scr"'
    '\t\001 tabbed.scr|tabbed.scr'
)
for entry in "${cases[@]}"; do
    tail=${entry%%|*}
    path=${entry#*|}
    viewer_launch "$tail"
    title=$(viewer_title)
    [ "$title" = "Pelmorath Preview [$path]" ] || fail "tail '$tail': title '$title', expected 'Pelmorath Preview [$path]'"
    opened() { grep -aqF "cannot open '$path'" "$PELMORATH_CASE_DIR/viewer.err"; }
    wait_for 10 opened || fail "tail '$tail': no \"cannot open '$path'\" on the standard error stream:
$(cat "$PELMORATH_CASE_DIR/viewer.err")"
    viewer_quit
    echo "ok: tail '$tail' is the script path '$path'"
done

# A quoted program name: its quotes go with it.
printf '"%s" board.scr' "$(winepath_of "$PELMORATH_VIEWER_EXE")" >"$PELMORATH_CASE_DIR/quoted-name.txt"
(
    cd "$PELMORATH_CASE_DIR" || exit 1
    WINEDEBUG=-all exec wine "$PELMORATH_LAUNCH" quoted-name.txt >viewer.out 2>viewer.err
) &
VIEWER_PID=$!
wait_for 40 find_window || fail "quoted program name: no window"
[ "$(viewer_title)" = "Pelmorath Preview [board.scr]" ] || fail "quoted program name: title '$(viewer_title)'"
viewer_quit
echo "ok: quoted program name"

# A quoted program name followed directly, without a blank, by the path.
printf '"%s"board.scr' "$(winepath_of "$PELMORATH_VIEWER_EXE")" >"$PELMORATH_CASE_DIR/quoted-name-joined.txt"
(
    cd "$PELMORATH_CASE_DIR" || exit 1
    WINEDEBUG=-all exec wine "$PELMORATH_LAUNCH" quoted-name-joined.txt >viewer.out 2>viewer.err
) &
VIEWER_PID=$!
wait_for 40 find_window || fail "quoted program name without a blank: no window"
[ "$(viewer_title)" = "Pelmorath Preview [board.scr]" ] || fail "quoted program name without a blank: title '$(viewer_title)'"
viewer_quit
echo "ok: quoted program name followed directly by the path"

# A tail longer than the 259 characters the path can hold is refused: a
# message, exit code 2, no window and nothing stored.
reg_clear
long=$(printf 'x%.0s' $(seq 300))
WAIT_WINDOW=0 viewer_launch " $long"
wait_for 30 sh -c "! kill -0 $VIEWER_PID 2>/dev/null" || fail "a 300-character tail: the viewer did not end"
code=0
wait "$VIEWER_PID" || code=$?
[ "$code" -eq 2 ] || fail "a 300-character tail: exit code $code, expected 2"
grep -aq '259' "$PELMORATH_CASE_DIR/viewer.err" || fail "a 300-character tail: no message naming the limit:
$(cat "$PELMORATH_CASE_DIR/viewer.err")"
[ -z "$(reg_values)" ] || fail "a 300-character tail stored values: $(reg_values)"
echo "ok: a 300-character tail is refused"
