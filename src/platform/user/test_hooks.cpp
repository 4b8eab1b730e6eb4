// ResetWindowsForTest: the one place that resets the whole window layer,
// so that the window table and the message queue need not know each other.
#include "platform/test_hooks.h"
#include "platform/user/window_manager.h"

void ResetWindowsForTest() {
    pelmorath::user::ResetWindowTable();
    pelmorath::user::ResetQueue();
    pelmorath::user::ResetDrops();
}
