// Dropped file lists on X11, mended before SDL reads them. For the SDL
// backend; not for the core.
//
// SDL 2.26 reads each line of a dropped text/uri-list as a URI: a comment
// line ("# ..."), or any other line that is not a file URI with a scheme,
// makes it point one byte before the line, and before the list's buffer
// when that line comes first (a garbled first name, or a sanitizer's
// abort). The list is mended in place on the window's property before SDL
// fetches it: SDL reports every X event to an event filter first.
#pragma once

#include <string>
#include <string_view>

namespace pelmorath::user::sdl {

// The lines of a text/uri-list that SDL reads as meant: those that begin
// with "file:/" and are long enough to name a file (8 characters or more),
// in their order, each ended by CR LF. Comments, blank lines, other schemes
// and stray text go; none of them names a local file, and SDL passes over
// or garbles each of them.
std::string ReadableUriList(std::string_view list);

// On the x11 driver: every dropped text/uri-list is mended as above before
// SDL reads it. Elsewhere, or without Xlib's functions, it does nothing.
void MendDroppedUriLists();

}  // namespace pelmorath::user::sdl
