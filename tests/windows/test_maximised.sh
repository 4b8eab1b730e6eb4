#!/usr/bin/env bash
# A window stored as maximised opens maximised and is stored as maximised
# again. Under a window manager the stored rectangle is not applied to a
# maximised window (the manager keeps it filling the screen), so the
# rectangle stored at the end is the maximised one.
. "$(dirname "$0")/lib.sh"

use_fixture holes_at_scale1
reg_clear
reg_set MainWindow_left=100 MainWindow_top=100 MainWindow_right=700 MainWindow_bottom=500 \
    MainWindow_maximized=1
viewer_start holes_at_scale1.scr
maximised() {
    xprop -id "$VIEWER_WID" _NET_WM_STATE 2>/dev/null | grep -q '_NET_WM_STATE_MAXIMIZED_HORZ' &&
        xprop -id "$VIEWER_WID" _NET_WM_STATE 2>/dev/null | grep -q '_NET_WM_STATE_MAXIMIZED_VERT'
}
wait_for 10 maximised || fail "the window did not open maximised: $(xprop -id "$VIEWER_WID" _NET_WM_STATE)"
read -r width height < <(client_size)
[ "$width" -gt 900 ] && [ "$height" -gt 650 ] || fail "maximised client area only ${width}x${height}"
viewer_quit
values=$(reg_values)
grep -qx 'MainWindow_maximized 1' <<<"$values" || fail "not stored as maximised:
$values"
echo "ok: opened maximised (client ${width}x${height}), stored as maximised: $(grep MainWindow <<<"$values" | tr '\n' ' ')"
