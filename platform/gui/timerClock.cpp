// Window timers on QObject timers, with a manual clock for tests.
#include "platform/gui/timerClock.h"
#include "platform/gui/window_qt.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimerEvent>

#include <algorithm>
#include <vector>

namespace {

// One entry per (window, id) pair. serial records the order in which timers were set, for tie
// breaks; manual entries count by due, real-time ones by their Qt timer id.
struct TimerEntry
{
    std::uint64_t serial = 0;
    HWND hwnd = nullptr;
    std::uintptr_t id = 0;
    UINT interval = 0;
    TIMERPROC proc = nullptr;
    bool manual = false;
    std::uint64_t due = 0; // manual clock
    int qtId = 0;          // real clock
};

class TimerDriver : public QObject
{
  public:
    void timerEvent(QTimerEvent* e) override;
};

struct TimerState
{
    std::vector<TimerEntry> timers;
    std::uint64_t nextSerial = 1;
    // Ids handed out, counting up from here, to windowless timers set with id 0.
    std::uintptr_t nextWindowlessId = 0x7F00;
    bool manual = false;
    std::uint64_t manualNow = 0;
    QElapsedTimer elapsed;
    TimerDriver* driver = nullptr;
};

TimerState& state()
{
    // A function-local static: the real clock starts on the first use of the timer layer, and Now
    // counts from then.
    static TimerState s;
    if (!s.elapsed.isValid())
        s.elapsed.start();
    return s;
}

TimerDriver* driver()
{
    TimerState& s = state();
    if (s.driver == nullptr)
        s.driver = new TimerDriver; // lives for the whole run
    return s.driver;
}

std::vector<TimerEntry>::iterator findTimer(HWND hwnd, std::uintptr_t id)
{
    auto& t = state().timers;
    return std::find_if(t.begin(), t.end(),
                        [&](const TimerEntry& e) { return e.hwnd == hwnd && e.id == id; });
}

void stopEntry(const TimerEntry& e)
{
    // Manual entries have no Qt timer to stop.
    if (!e.manual && e.qtId != 0 && state().driver != nullptr)
        state().driver->killTimer(e.qtId);
}

void fire(const TimerEntry& e)
{
    // The time passed to a callback is the clock's milliseconds cut to 32 bits.
    const DWORD now = static_cast<DWORD>(TimerClock::Now());
    if (e.proc != nullptr) {
        e.proc(e.hwnd, WM_TIMER, e.id, now);
        return;
    }
    // Without a callback the window gets WM_TIMER synchronously, with lParam 0.
    SendMessage(e.hwnd, WM_TIMER, e.id, 0);
}

void TimerDriver::timerEvent(QTimerEvent* ev)
{
    auto& t = state().timers;
    auto it = std::find_if(t.begin(), t.end(),
                           [&](const TimerEntry& e) { return !e.manual && e.qtId == ev->timerId(); });
    // A Qt timer that no entry claims is stopped, so it cannot keep ticking.
    if (it == t.end()) {
        killTimer(ev->timerId());
        return;
    }
    // A copy, because fire may erase the entry and so move the vector's elements.
    const TimerEntry copy = *it; // the tick may kill or reset the timer
    fire(copy);
}

} // namespace

std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, UINT milliseconds, TIMERPROC callback)
{
    // A handle that names no window sets no timer and returns 0.
    if (hwnd != nullptr && GetObjectByHandle(hwnd) == nullptr)
        return 0;
    TimerState& s = state();
    if (hwnd == nullptr && id == 0)
        id = s.nextWindowlessId++;
    // For example, 0 or 5 ms becomes 10 ms.
    const UINT interval = std::max<UINT>(milliseconds, 10); // the platform's shortest interval
    auto it = findTimer(hwnd, id);
    // Setting the same (window, id) again replaces the timer and restarts its interval from now.
    if (it != s.timers.end()) {
        stopEntry(*it);
        s.timers.erase(it);
    }
    TimerEntry e;
    e.serial = s.nextSerial++;
    e.hwnd = hwnd;
    e.id = id;
    e.interval = interval;
    e.proc = callback;
    // The entry keeps the clock mode in force when it is set.
    e.manual = s.manual;
    if (e.manual)
        e.due = s.manualNow + interval;
    else
        e.qtId = driver()->startTimer(static_cast<int>(interval));
    s.timers.push_back(e);
    return id;
}

BOOL KillTimer(HWND hwnd, std::uintptr_t id)
{
    auto it = findTimer(hwnd, id);
    if (it == state().timers.end())
        return FALSE;
    stopEntry(*it);
    state().timers.erase(it);
    return TRUE;
}

void timersForgetWindow(HWND hwnd)
{
    if (hwnd == nullptr)
        return;
    auto& t = state().timers;
    for (const TimerEntry& e : t)
        if (e.hwnd == hwnd)
            stopEntry(e);
    // Each Qt timer is stopped first, then all of the window's entries are erased in one pass.
    t.erase(std::remove_if(t.begin(), t.end(), [&](const TimerEntry& e) { return e.hwnd == hwnd; }), t.end());
}

namespace TimerClock {

void UseManual(bool manual)
{
    TimerState& s = state();
    // Entering manual mode starts the manual clock at the current real time, so Now does not jump.
    if (manual && !s.manual)
        s.manualNow = static_cast<std::uint64_t>(s.elapsed.elapsed());
    s.manual = manual;
}

bool IsManual()
{
    return state().manual;
}

std::uint64_t Now()
{
    TimerState& s = state();
    return s.manual ? s.manualNow : static_cast<std::uint64_t>(s.elapsed.elapsed());
}

int Advance(std::uint32_t milliseconds)
{
    TimerState& s = state();
    if (!s.manual)
        return 0;
    const std::uint64_t target = s.manualNow + milliseconds;
    int ticks = 0;
    for (;;) {
        // The earliest due manual timer; ties go to the timer set first.
        const TimerEntry* next = nullptr;
        for (const TimerEntry& e : s.timers)
            if (e.manual && e.due <= target &&
                (next == nullptr || e.due < next->due || (e.due == next->due && e.serial < next->serial)))
                next = &e;
        if (next == nullptr)
            break;
        // The clock stands at the tick's due time while it is handled, so Now inside the handler
        // reports that time.
        s.manualNow = next->due;
        const std::uint64_t serial = next->serial;
        auto it = std::find_if(s.timers.begin(), s.timers.end(),
                               [&](const TimerEntry& e) { return e.serial == serial; });
        // Rescheduled before firing: a 10 ms timer set at 0 and advanced by 25 fires at 10 and 20,
        // Advance returns 2 and the clock ends at 25.
        it->due += it->interval;
        // A copy, because the handler may kill or reset this timer and so erase or move the entry.
        const TimerEntry copy = *it;
        fire(copy);
        ++ticks;
    }
    s.manualNow = target;
    return ticks;
}

int ActiveTimers()
{
    return static_cast<int>(state().timers.size());
}

} // namespace TimerClock
