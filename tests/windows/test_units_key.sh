#!/usr/bin/env bash
# U steps the Windows viewer's unit (thou, mm, inch) and the registry keeps
# it as Units; a store without it starts in thou and stays without it until
# U is pressed. The picture outside the text rows does not change; the
# status row grows (its glyphs come from the system's font engine).
. "$(dirname "$0")/lib.sh"
need_renderer

start_on_start_view

# status_lit: the lit pixels of the status row now.
status_lit() { warm_pixels 10-25 | awk '{ print $1 }'; }
thou=$(status_lit)
viewer_keys u
expect_frame start
longer() { [ "$(status_lit)" -gt $((thou + 200)) ]; }
wait_for 20 longer || fail "after U the status row did not grow: $(status_lit) lit pixels, $thou in thou"
echo "ok: U gives the status line in mm, the picture unchanged"
viewer_quit
[ "$(reg_values | awk '$1 == "Units" { print $2 }')" = 1 ] || fail "Units not stored as 1:
$(reg_values)"
echo "ok: Units=1 stored"

viewer_start holes_at_scale1.scr
expect_frame start
wait_for 20 longer || fail "mm was not kept for the next start"
viewer_keys u u
expect_frame start
back() { [ "$(status_lit)" = "$thou" ]; }
wait_for 20 back || fail "after U U the status row is not thou's again: $(status_lit) lit pixels, $thou in thou"
viewer_quit
[ "$(reg_values | awk '$1 == "Units" { print $2 }')" = 0 ] || fail "Units not stored as 0:
$(reg_values)"
echo "ok: inch, then thou again, stored as 0"

# A store of an older viewer: no Units written when U was never pressed.
reg_set_start_view
viewer_start holes_at_scale1.scr
expect_frame start
viewer_quit
reg_values | grep -q '^Units ' && fail "Units written without U:
$(reg_values)"
echo "ok: a store without Units stays without it"
