#include "shell/usage.h"

#include <cstdio>
#include <cstring>

#include "pelmorath_version.h"

namespace {

const char VersionText[] = "pelmorath-preview " PELMORATH_VERSION "\n";

const char UsageText[] =
    "Usage: pelmorath-preview BOARD.scr\n"
    "       pelmorath-preview --help | --version\n"
    "\n"
    "Shows the milling path of a board script and the holes of the drill\n"
    "file beside it (BOARD.drd). Everything after the program name is the\n"
#ifdef _WIN32
    // The tail is the command line as Windows hands it over.
    "script path, exactly as typed, blanks included (no quotes); only a\n"
    "command line of exactly --help or --version is taken as an option.\n"
#else
    // The arguments arrive split; they are joined by single blanks.
    "script path, its words joined by single blanks (quote a path with runs\n"
    "of blanks); only a command line of exactly --help or --version is\n"
    "taken as an option.\n"
#endif
    "\n"
    "Keys (Shift moves ten times as far):\n"
    "  Left Right Up Down   pan            Home   pan to (0, 0)\n"
    "  A D W S              slide the drill pattern\n"
    "  Z                    drill pattern back to no offset\n"
    "  G                    drill pattern to where its holes sit in their pads\n"
    "  F                    the whole job in the window\n"
    "  + -                  zoom in, out   M      mirror on or off\n"
    "  P                    draw the path move by move, saying how far it is\n"
    "  Page Up, Page Down   while it is drawn so: faster, slower\n"
    "  Escape               while it is drawn so: the rest at once\n"
    "  T                    travel (grey) moves hidden or shown\n"
    "  U                    units: thou, mm, inch (mm and inch measure on\n"
    "                       the board from the clicked point, marked)\n"
    "  F1 or ?              every key and mouse action, until the next key\n"
    "  Q                    quit\n"
    "  left click           where distances are measured from\n"
    "  mouse move           the distance from there\n"
    "  mouse wheel          zoom in, out about the mouse, 1.25 times a notch\n"
    "  right/middle drag    move the picture with the mouse\n"
    "  a file dropped on the window becomes the board script\n"
    "\n"
    "Edits of either file show within half a second.\n"
#ifdef _WIN32
    "Logging off or shutting down saves the settings as closing the window\n"
    "does.\n"
#else
    "SIGTERM, SIGINT and SIGHUP end the viewer as closing its window does:\n"
    "the settings are saved.\n"
#endif
    "Amber rows under the readout name a file that did not read (a missing\n"
    "file, a line the reader does not know, with its line), say why G left\n"
    "the drill offset alone, or, with no board, how to open one.\n";

void Show(const char* text) {
#ifdef _WIN32
    // A GUI program has no console to print to.
    MessageBoxA(nullptr, text, "Pelmorath Preview", MB_OK | MB_ICONINFORMATION);
#else
    std::fputs(text, stdout);
    std::fflush(stdout);
#endif
}

}  // namespace

const char* ViewerUsageText() { return UsageText; }

bool AnswerInfoRequest(const char* tail) {
    if (tail == nullptr) return false;
    if (std::strcmp(tail, "--help") == 0) {
        Show(UsageText);
        return true;
    }
    if (std::strcmp(tail, "--version") == 0) {
        Show(VersionText);
        return true;
    }
    return false;
}

HICON ProgramIcon(HINSTANCE instance) {
#ifdef _WIN32
    // Resource 1 of the program (packaging/windows/pelmorath-preview.rc).
    return LoadIconA(instance, MAKEINTRESOURCEA(1));
#else
    (void)instance;
    return nullptr;
#endif
}
