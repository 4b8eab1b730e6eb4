#!/usr/bin/env bash
# F1 in the Windows viewer shows the panel of every key over the picture,
# the next key only closes it (Q does not quit), ? shows it too and a click
# closes it. The panel's glyphs come from the system's font engine: it is
# checked as lit rows over the picture, the rest of the frame as the
# renderer's.
. "$(dirname "$0")/lib.sh"
need_renderer

start_on_start_view

# panel_lit: the lit pixels of the panel's rows below the text rows, which
# the picture alone lights little.
panel_lit() { warm_pixels 90-440 | awk '{ print $1 }'; }
# The panel's area of the renderer's frame, for the frame below it.
render panel "$board" "$width" "$height" "${START_VIEW[@]}" --key-panel
bottom=460
before=$(panel_lit)
shown() { [ "$(panel_lit)" -gt $((before + 2000)) ]; }

viewer_keys F1
wait_for 20 shown || fail "F1 showed no panel: $(panel_lit) lit pixels, $before before"
expect_frame panel "10-$bottom"
echo "ok: F1 shows the panel over the picture"
viewer_keys q
expect_frame start
viewer_running || fail "Q closing the panel ended the viewer"
echo "ok: the next key only closes it"

viewer_keys question
wait_for 20 shown || fail "? showed no panel"
xdotool mousemove --window "$VIEWER_WID" 5 300
xdotool click 1
expect_frame start
echo "ok: ? shows it and a click closes it"
viewer_quit
