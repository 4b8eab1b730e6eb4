#!/usr/bin/env bash
# A board name that leads to a folder is looked at and not opened in the
# Windows viewer too: its problem row is the renderer's, the standard error
# stream says so in the new line at each reading (not "cannot open"), and
# the drill file beside it is still read.
. "$(dirname "$0")/lib.sh"
need_renderer

mkdir "$PELMORATH_CASE_DIR/folder.scr" || fail "no folder"
printf 'T1\r\nX0Y0\r\n' >"$PELMORATH_CASE_DIR/folder.drd"
said="board script 'folder.scr' is not a regular file (a device, a FIFO or a folder): not opened"

reg_clear
viewer_start folder.scr
read -r width height < <(client_size)
render folder "$PELMORATH_CASE_DIR/folder.scr" "$width" "$height"
grep -q "is not a regular file" "$PELMORATH_CASE_DIR/folder.err" || fail "no message from the renderer"
expect_frame folder "$PROBLEM_ROWS"
wait_for 20 grep -qF "$said" "$PELMORATH_CASE_DIR/viewer.err" ||
    fail "the viewer did not say the board is not a regular file: $(head -3 "$PELMORATH_CASE_DIR/viewer.err")"
if grep -q "cannot open" "$PELMORATH_CASE_DIR/viewer.err"; then
    fail "the folder was reported as a file that does not open: $(head -3 "$PELMORATH_CASE_DIR/viewer.err")"
fi
viewer_quit
echo "ok: a folder as the board is not opened, and said to be no regular file"
