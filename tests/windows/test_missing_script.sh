#!/usr/bin/env bash
# A board script that does not exist: the Windows viewer still opens its
# window, and every repaint names both files it cannot open on the standard
# error stream (the board script twice, for its two passes). The stream is
# in text mode, as on Windows: each line ends in a carriage return and a line
# feed there.
. "$(dirname "$0")/lib.sh"

reg_clear
viewer_start missing.scr
expected="cannot open 'missing.scr'
cannot open 'missing.scr'
couldn't get excellon file 'missing.drd'"
expected_crlf=$(sed 's/$/\r/' <<<"$expected")
first_repaint_reported() {
    [ "$(grep -a -v '^[0-9a-f]*:' "$PELMORATH_CASE_DIR/viewer.err" | head -3)" = "$expected_crlf" ]
}
wait_for 15 first_repaint_reported || fail "standard error of the first repaint:
$(cat "$PELMORATH_CASE_DIR/viewer.err")"
viewer_quit
echo "ok: window opened, the first repaint reported both files"
