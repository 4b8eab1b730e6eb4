#!/usr/bin/env bash
# --version and --help answer in a message box titled "Pelmorath Preview"
# (the program has no console), open no viewer window and end with exit
# code 0 once the box is closed; a tail that only starts with --version is
# a board path as before. The window carries the program's own icon: the
# window manager's icon holds the icon's dark background colour, which the
# stock icon Windows would use otherwise does not.
. "$(dirname "$0")/lib.sh"

find_box() {
    BOX_WID=$(xdotool search --onlyvisible --name '^Pelmorath Preview$' 2>/dev/null | head -1)
    [ -n "$BOX_WID" ]
}

for option in --version --help; do
    reg_clear
    (
        cd "$PELMORATH_CASE_DIR" || exit 1
        WINEDEBUG=-all exec wine "$PELMORATH_VIEWER_EXE" "$option" >viewer.out 2>viewer.err
    ) &
    VIEWER_PID=$!
    wait_for 40 find_box || fail "$option: no message box appeared"
    ! find_window || fail "$option: the viewer opened its window as well"
    wmctrl -i -c "$BOX_WID" || fail "$option: wmctrl could not close the box"
    wait_for 20 sh -c "! kill -0 $VIEWER_PID 2>/dev/null" || fail "$option: the viewer did not end when its box was closed"
    code=0
    wait "$VIEWER_PID" || code=$?
    [ "$code" -eq 0 ] || fail "$option: exit code $code"
    echo "ok: $option answered in a message box, exit code 0"
done

use_fixture holes_at_scale1
reg_clear
viewer_start --versions
[ "$(viewer_title)" = "Pelmorath Preview [--versions]" ] || fail "--versions: title '$(viewer_title)'"
viewer_quit
echo "ok: --versions is a board path"

viewer_start holes_at_scale1.scr
icon=$(xprop -id "$VIEWER_WID" -notype 32c _NET_WM_ICON 2>/dev/null)
# 4279243800 is 0xff101418: opaque #101418, the icon's background.
grep -q -w '4279243800' <<<"$icon" || fail "the window does not carry the program's icon: ${icon:0:200}"
viewer_quit
echo "ok: the window carries the program's icon"
