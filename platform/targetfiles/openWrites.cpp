#include "platform/targetfiles/openWrites.h"

#include "platform/targetfiles/replacement.h"
#include "platform/targetfiles/stepHook.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace targetfiles {
namespace {

struct OpenWrite {
    Replacement* write;
    std::thread::id thread;
};

// Never destroyed: a Replacement that lives in static storage may end after every other static
// object of the process.
struct OpenWrites {
    std::mutex guard;
    std::vector<OpenWrite> writes; // oldest first
};
OpenWrites& openWrites()
{
    static OpenWrites* const list = new OpenWrites;
    return *list;
}

} // namespace

void registerOpenWrite(Replacement* write)
{
    OpenWrites& list = openWrites();
    const std::lock_guard<std::mutex> guard(list.guard);
    reachStep(Step::Listing);
    for (const OpenWrite& w : list.writes)
        if (w.write == write)
            return;
    list.writes.push_back({write, std::this_thread::get_id()});
}

void unregisterOpenWrite(Replacement* write)
{
    OpenWrites& list = openWrites();
    const std::lock_guard<std::mutex> guard(list.guard);
    list.writes.erase(std::remove_if(list.writes.begin(), list.writes.end(),
                                     [write](const OpenWrite& w) { return w.write == write; }),
                      list.writes.end());
}

int abandonOpenWrites(int* damaged)
{
    const std::thread::id self = std::this_thread::get_id();
    std::vector<Replacement*> mine;
    {
        // Asked for, not waited for: a process that ends after a failure inside the list's section
        // (an error nobody handles is not unwound) still holds it, and would wait for good. Another
        // thread holds it for a few instructions at a time.
        OpenWrites& list = openWrites();
        std::unique_lock<std::mutex> guard(list.guard, std::try_to_lock);
        for (int tries = 0; !guard.owns_lock() && tries < 1000; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            (void)guard.try_lock();
        }
        if (!guard.owns_lock()) {
            if (damaged != nullptr)
                *damaged = 0;
            return -1;
        }
        for (auto w = list.writes.rbegin(); w != list.writes.rend(); ++w)
            if (w->thread == self)
                mine.push_back(w->write);
    }
    // Newest first: a write started while an older one waited (its lock wait serves the windows)
    // ends before the one it interrupted. cancel() takes each off the list.
    int lost = 0;
    for (Replacement* write : mine)
        if (write->cancel() == Fault::Damaged)
            ++lost;
    if (damaged != nullptr)
        *damaged = lost;
    return static_cast<int>(mine.size());
}

int openWriteCount()
{
    const std::thread::id self = std::this_thread::get_id();
    OpenWrites& list = openWrites();
    const std::lock_guard<std::mutex> guard(list.guard);
    return static_cast<int>(std::count_if(list.writes.begin(), list.writes.end(),
                                          [self](const OpenWrite& w) { return w.thread == self; }));
}

} // namespace targetfiles
