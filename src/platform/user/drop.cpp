// Dropped files: DragAcceptFiles, DragQueryFileA and DragFinish, and the
// drop handles the backends hand over with WM_DROPFILES.
//
// DragAcceptFiles sets or clears WS_EX_ACCEPTFILES; the backends deliver a
// drop only to a window with that style. A handle stays valid until
// DragFinish; an unknown or finished handle answers 0 and is otherwise
// ignored. Left out: DragQueryPoint, wide-character paths.
#include <cstring>
#include <map>
#include <new>

#include "platform/test_hooks.h"
#include "platform/user/window_manager.h"

namespace pelmorath::user {
namespace {

struct DropTable {
    std::map<uintptr_t, std::vector<std::string>> Open;
    uintptr_t Next = 0x70000;
};

DropTable& Drops() {
    static DropTable table;
    return table;
}

const std::vector<std::string>* FindDrop(HDROP drop) {
    const DropTable& t = Drops();
    const auto it = t.Open.find(reinterpret_cast<uintptr_t>(drop));
    return it == t.Open.end() ? nullptr : &it->second;
}

}  // namespace

HDROP NewDrop(const std::vector<std::string>& paths, POINT) {
    DropTable& t = Drops();
    try {
        const uintptr_t value = t.Next;
        t.Open.emplace(value, paths);
        t.Next += 4;
        return reinterpret_cast<HDROP>(value);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void ResetDrops() { Drops().Open.clear(); }

}  // namespace pelmorath::user

using namespace pelmorath;

void WINAPI DragAcceptFiles(HWND window, BOOL accept) {
    user::WindowRecord* w = user::FindWindowRecord(window);
    if (w == nullptr) return;
    if (accept != FALSE) {
        w->ExStyle |= WS_EX_ACCEPTFILES;
    } else {
        w->ExStyle &= ~static_cast<DWORD>(WS_EX_ACCEPTFILES);
    }
}

UINT WINAPI DragQueryFileA(HDROP drop, UINT file, LPSTR buffer, UINT size) {
    const std::vector<std::string>* paths = user::FindDrop(drop);
    if (paths == nullptr) return 0;
    if (file == 0xFFFFFFFFu) return static_cast<UINT>(paths->size());
    if (file >= paths->size()) return 0;
    const std::string& path = (*paths)[file];
    // Without a buffer: the length the path needs, its NUL not counted.
    if (buffer == nullptr) return static_cast<UINT>(path.size());
    if (size == 0) return 0;
    const size_t copied = std::min<size_t>(path.size(), size - 1);
    std::memcpy(buffer, path.data(), copied);
    buffer[copied] = '\0';
    return static_cast<UINT>(copied);
}

void WINAPI DragFinish(HDROP drop) { user::Drops().Open.erase(reinterpret_cast<uintptr_t>(drop)); }

HDROP NewDropForTest(const char* const* paths, int count) {
    std::vector<std::string> list;
    for (int i = 0; i < count; ++i) list.emplace_back(paths[i]);
    return user::NewDrop(list, POINT{0, 0});
}
