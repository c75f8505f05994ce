// How long a test waits for something the X server, the window manager or the toolkit does in a
// moment on an idle machine (a frame, a window coming on top, a picture reaching the screen, a key
// handled): a busy machine may take many seconds, and only a run where it never comes (a hang)
// waits this out. Tests wait for the event itself and take this only as the bound of that wait,
// never as a pause; the CTest time limit of a test on the X server lies well above it. As long as
// any other event's guard: a sanitizer build of the program at nice 19 beside a build took over 2
// minutes to reach its first wait.
#pragma once

#include "tests/common/eventWait.h"

namespace wholeWin {
constexpr int kGuardMs = kEventWaitMs;
}
