// The SDL window backend: real windows on the desktop through SDL2.
// Not yet available in this build: selecting it fails with one line on the
// standard error stream.
#include <cstdio>

#include "platform/user/window_manager.h"

namespace pelmorath::user {

Backend* SdlBackend() {
    static bool reported = false;
    if (!reported) {
        std::fprintf(stderr, "pelmorath-preview: cannot open a window: the SDL backend is not built\n");
        reported = true;
    }
    return nullptr;
}

}  // namespace pelmorath::user
