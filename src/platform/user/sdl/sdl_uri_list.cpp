#include "platform/user/sdl/sdl_uri_list.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <climits>
#include <cstring>

namespace pelmorath::user::sdl {

std::string ReadableUriList(std::string_view list) {
    std::string kept;
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view line = list.substr(start, end - start);
        if (line.size() >= 8 && line.substr(0, 6) == "file:/") {
            kept += line;
            kept += "\r\n";
        }
        start = end + 1;
    }
    return kept;
}

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// SDL loads Xlib itself; these are the functions of the copy it loaded.
struct Xlib {
    decltype(&XInternAtom) InternAtom = nullptr;
    decltype(&XGetWindowProperty) GetWindowProperty = nullptr;
    decltype(&XChangeProperty) ChangeProperty = nullptr;
    decltype(&XFree) Free = nullptr;
};
Xlib X;

void Mend(const XSelectionEvent& e) {
    if (e.type != SelectionNotify || e.property == None) return;
    const Atom uriList = X.InternAtom(e.display, "text/uri-list", True);
    if (uriList == None || e.target != uriList) return;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (X.GetWindowProperty(e.display, e.requestor, e.property, 0, LONG_MAX / 4, False, AnyPropertyType, &type,
                            &format, &count, &after, &data) != Success) {
        return;
    }
    if (data != nullptr && format == 8) {
        const std::string_view list(reinterpret_cast<const char*>(data), count);
        const std::string mended = ReadableUriList(list);
        // The request goes before SDL's own read of the property, on the same connection.
        if (mended != list) {
            X.ChangeProperty(e.display, e.requestor, e.property, type, 8, PropModeReplace,
                             reinterpret_cast<const unsigned char*>(mended.data()),
                             static_cast<int>(mended.size()));
        }
    }
    if (data != nullptr) X.Free(data);
}

// SDL hands each X event to the filter before it handles the event itself;
// the reports themselves stay out of the queue.
int FilterEvent(void*, SDL_Event* event) {
    if (event->type != SDL_SYSWMEVENT) return 1;
    const SDL_SysWMmsg* msg = event->syswm.msg;
    if (msg != nullptr && msg->subsystem == SDL_SYSWM_X11 && msg->msg.x11.event.type == SelectionNotify)
        Mend(msg->msg.x11.event.xselection);
    return 0;
}

}  // namespace

void MendDroppedUriLists() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (xlib == nullptr) return;
    Xlib found;
    found.InternAtom = reinterpret_cast<decltype(&XInternAtom)>(dlsym(xlib, "XInternAtom"));
    found.GetWindowProperty = reinterpret_cast<decltype(&XGetWindowProperty)>(dlsym(xlib, "XGetWindowProperty"));
    found.ChangeProperty = reinterpret_cast<decltype(&XChangeProperty)>(dlsym(xlib, "XChangeProperty"));
    found.Free = reinterpret_cast<decltype(&XFree)>(dlsym(xlib, "XFree"));
    dlclose(xlib);  // still loaded by SDL
    if (found.InternAtom == nullptr || found.GetWindowProperty == nullptr || found.ChangeProperty == nullptr ||
        found.Free == nullptr) {
        return;
    }
    X = found;
    SDL_SetEventFilter(FilterEvent, nullptr);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

#else

void MendDroppedUriLists() {}

#endif

}  // namespace pelmorath::user::sdl
