// A wait the program makes (a writer's lock wait) that a test ends by an event of its own: the
// holder lets go, the write is given up, the waits' clock is moved on. It is long enough that no
// load reaches it: it runs out only where that event never comes (a hang), and the test then fails
// by itself, below CTest's time limit of a test (300 s).
#pragma once

#include <chrono>

inline constexpr std::chrono::seconds kEventWait{120};
