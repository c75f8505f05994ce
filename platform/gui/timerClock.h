// The clock of the gui layer's timers. Normally timers run on real time from the event loop. Tests
// switch to the manual clock: then no timer fires by itself, and Advance moves the clock forward and
// delivers every tick that falls due on the way, in time order, each one handled before Advance goes
// on (a timer set or killed by a tick takes effect for the rest of the advance).
#pragma once

#include <cstdint>

namespace TimerClock {

// Switches to the manual clock (TRUE) or back to real time (FALSE). Timers already running keep
// running on the clock they were set on until they are set again.
void UseManual(bool manual);
bool IsManual();
// Milliseconds since an arbitrary start: real time, or the manual clock's time.
std::uint64_t Now();
// Manual clock only: moves the clock forward by the given milliseconds and fires the due ticks.
// Returns the number of ticks delivered.
int Advance(std::uint32_t milliseconds);
// Number of timers currently set (window timers and windowless timers).
int ActiveTimers();

} // namespace TimerClock
