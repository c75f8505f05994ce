// Progress-bar methods: progress as a percentage of a maximum, and at most one update per tick of a
// short windowless timer. The maximum, the timer and the tick flag are shared by every progress bar
// of the program: one progress operation at a time.
//
//   progressSetMax(bar, total, 25); progressStart(bar);
//   for (...) { ...; if (progressTimeOk(bar)) progressUpdate(bar, done); }
//   progressFinish(bar);
#pragma once

#include "platform/gui/progressBar.h"

#include <cstdint>
#include <optional>

// The shared state of the progress methods.
struct ProgressModuleState
{
    double gfProgressMax = 100;        // the value that counts as 100 percent
    std::uint32_t gnProgressMs = 25;   // the tick interval in milliseconds
    std::uintptr_t gnProgressTimer = 0; // the running tick timer; 0 when none runs
    bool glProgressTick = true;        // set by every tick, cleared when reported and by the finish
};
const ProgressModuleState& progressModuleState();

// The maximum (not a number: 100) and the tick interval (not a number: 25 ms). Starts the tick timer
// when none runs; a running timer keeps its interval.
ProgressBar& progressSetMax(ProgressBar& bar, std::optional<double> maximum, std::optional<double> interval);
// Range 0 to 100, position 0.
ProgressBar& progressStart(ProgressBar& bar);
// Position := value as a whole percentage of the maximum (truncated; negative values give 0, values
// above the maximum show a full bar), unless the bar already shows it. With a maximum of 0 the bar
// stays as it is.
ProgressBar& progressUpdate(ProgressBar& bar, double value);
// TRUE once per tick: reports and clears the tick flag.
bool progressTimeOk(ProgressBar& bar);
// Stops the tick timer, shows 100 and clears the tick flag.
ProgressBar& progressFinish(ProgressBar& bar);
// Destroys the control, then stops the tick timer.
ProgressBar& progressDestroy(ProgressBar& bar);
// The tick timer's callback: sets the tick flag.
void timerProgress(HWND hwnd, UINT message, std::uintptr_t id, DWORD time);
