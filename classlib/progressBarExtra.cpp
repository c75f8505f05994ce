/*
 * Keeps one function-local state block shared by every bar. progressSetMax stores the maximum and
 * interval and starts a windowless timer whose callback sets the tick flag. progressTimeOk
 * consumes that flag, and progressUpdate turns a value into a whole percent. progressFinish and
 * progressDestroy stop the timer.
 */
#include "classlib/progressBarExtra.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

ProgressModuleState& state()
{
    static ProgressModuleState s;
    return s;
}

void stopTimer()
{
    ProgressModuleState& s = state();
    // The id is cleared only when KillTimer succeeds, so after a failed stop progressSetMax starts
    // no second timer.
    if (s.gnProgressTimer != 0 && KillTimer(nullptr, s.gnProgressTimer))
        s.gnProgressTimer = 0;
}

} // namespace

const ProgressModuleState& progressModuleState()
{
    return state();
}

ProgressBar& progressSetMax(ProgressBar& bar, std::optional<double> maximum, std::optional<double> interval)
{
    ProgressModuleState& s = state();
    s.gfProgressMax = maximum.has_value() && std::isfinite(*maximum) ? *maximum : 100.0;
    // An interval outside the 32-bit range is clamped: 5e9 gives 4294967295 ms, and a negative one
    // gives 0.
    if (interval.has_value() && std::isfinite(*interval))
        s.gnProgressMs = static_cast<std::uint32_t>(
            std::clamp(*interval, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
    else
        s.gnProgressMs = 25;
    if (s.gnProgressTimer == 0)
        s.gnProgressTimer = SetTimer(nullptr, 0, s.gnProgressMs, &timerProgress);
    return bar;
}

ProgressBar& progressStart(ProgressBar& bar)
{
    bar.SetRange(Range{0, 100});
    bar.Position(0);
    return bar;
}

ProgressBar& progressUpdate(ProgressBar& bar, double value)
{
    const double maximum = state().gfProgressMax;
    if (maximum == 0 || !std::isfinite(value))
        return bar;
    const double percent = value / maximum * 100.0;
    int p = 0;
    // Example: value 37.9 of maximum 50 is 75.8 percent, shown as 75; a ratio beyond int range is
    // capped at its maximum before the cast.
    if (percent >= static_cast<double>(std::numeric_limits<int>::max()))
        p = std::numeric_limits<int>::max();
    else if (percent > 0)
        p = static_cast<int>(percent);
    if (p != bar.OldPosition())
        bar.Position(p);
    return bar;
}

bool progressTimeOk(ProgressBar&)
{
    ProgressModuleState& s = state();
    if (!s.glProgressTick)
        return false;
    s.glProgressTick = false;
    return true;
}

ProgressBar& progressFinish(ProgressBar& bar)
{
    stopTimer();
    bar.Position(100);
    state().glProgressTick = false;
    return bar;
}

ProgressBar& progressDestroy(ProgressBar& bar)
{
    bar.Destroy();
    stopTimer();
    return bar;
}

void timerProgress(HWND, UINT, std::uintptr_t, DWORD)
{
    state().glProgressTick = true;
}
