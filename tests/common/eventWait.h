// How long a test waits for an event that comes in a moment on an idle machine (another program it
// runs ends, a thread gets past a point), and how long a wait the program makes (a writer's lock
// wait) lasts where the test ends it by an event of its own (the holder lets go, the write is given
// up, the waits' clock is moved on). A busy machine may take many seconds, and only a run where the
// event never comes (a hang) waits this out: the test then fails by itself, below CTest's time limit
// of a test (30 minutes); at nice 19 beside a build another program (Inkscape) took over 120 s.
// Never a pause: a test waits for the event itself.
#pragma once

#include <chrono>

inline constexpr std::chrono::seconds kEventWait{600};
inline constexpr int kEventWaitMs = 600000;
