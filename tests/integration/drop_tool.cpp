// Drops files on a window the way a file manager does, through the XDND
// protocol (version 5): enter, position, drop, then the file list handed
// over as text/uri-list when the target asks for the selection.
//
//   drop-tool WINDOW-ID PATH...
// A PATH that begins with '#' goes into the list as it is, a comment line,
// as some file managers and scripts write.
// Exits 0 once the target reports the drop finished (or, for a target that
// never says, once it has taken the list), 1 when it refuses or does not
// answer within ten seconds.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <ctime>

namespace {

Display* D = nullptr;

Atom Intern(const char* name) { return XInternAtom(D, name, False); }

void SendClient(Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = D;
    e.xclient.window = target;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(D, target, False, NoEventMask, &e);
    XFlush(D);
}

// The window below `top` (itself included) that carries XdndAware.
Window AwareWindow(Window top, Atom aware) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(D, top, aware, 0, 1, False, AnyPropertyType, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        XFree(data);
        if (count > 0) return top;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(D, top, &root, &parent, &children, &n)) return None;
    Window found = None;
    for (unsigned int i = 0; i < n && found == None; ++i) found = AwareWindow(children[i], aware);
    if (children != nullptr) XFree(children);
    return found;
}

std::string FileUri(const std::string& path) {
    static const char Hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += Hex[c >> 4];
            uri += Hex[c & 15];
        }
    }
    return uri;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: drop-tool WINDOW-ID PATH...\n");
        return 2;
    }
    D = XOpenDisplay(nullptr);
    if (D == nullptr) {
        std::fprintf(stderr, "drop-tool: cannot open the display\n");
        return 1;
    }
    const Atom aware = Intern("XdndAware"), enter = Intern("XdndEnter"), position = Intern("XdndPosition"),
               status = Intern("XdndStatus"), drop = Intern("XdndDrop"), finished = Intern("XdndFinished"),
               leave = Intern("XdndLeave"), selection = Intern("XdndSelection"),
               copy = Intern("XdndActionCopy"), uriList = Intern("text/uri-list");
    const Window top = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    const Window target = AwareWindow(top, aware);
    if (target == None) {
        std::fprintf(stderr, "drop-tool: window %s takes no drops (no XdndAware)\n", argv[1]);
        return 1;
    }
    std::string list;
    for (int i = 2; i < argc; ++i) list += (argv[i][0] == '#' ? std::string(argv[i]) : FileUri(argv[i])) + "\r\n";

    const Window source = XCreateSimpleWindow(D, DefaultRootWindow(D), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(D, selection, source, CurrentTime);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(D, target, DefaultRootWindow(D), 20, 20, &x, &y, &child);

    SendClient(target, enter, static_cast<long>(source), 5L << 24, static_cast<long>(uriList), 0, 0);
    SendClient(target, position, static_cast<long>(source), 0, (static_cast<long>(x) << 16) | y, CurrentTime,
               static_cast<long>(copy));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool dropped = false, handedOver = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!XPending(D)) {
            struct timespec pause {0, 10000000};
            nanosleep(&pause, nullptr);
            continue;
        }
        XEvent e;
        XNextEvent(D, &e);
        if (e.type == ClientMessage && e.xclient.message_type == status && !dropped) {
            if ((e.xclient.data.l[1] & 1) == 0) {
                SendClient(target, leave, static_cast<long>(source), 0, 0, 0, 0);
                std::fprintf(stderr, "drop-tool: the target refuses the drop\n");
                return 1;
            }
            SendClient(target, drop, static_cast<long>(source), 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            reply.xselection.property = None;
            if (r.target == uriList || r.target == XA_STRING) {
                const Atom property = r.property != None ? r.property : r.target;
                XChangeProperty(D, r.requestor, property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
                reply.xselection.property = property;
                handedOver = true;
            }
            XSendEvent(D, r.requestor, False, NoEventMask, &reply);
            XFlush(D);
        } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
            XCloseDisplay(D);
            return 0;
        }
    }
    XCloseDisplay(D);
    if (handedOver) return 0;
    std::fprintf(stderr, "drop-tool: no answer from the target (%s)\n", dropped ? "after the drop" : "to the position");
    return 1;
}
