#include "platform/targetfiles/openWrites.h"

#include "platform/targetfiles/replacement.h"
#include "platform/targetfiles/stepHook.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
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
    // The thread that holds `guard` (none while nobody does), set by the holder: a thread asks it
    // before it tries the lock, since trying a lock the thread itself holds is undefined.
    std::atomic<std::thread::id> owner{};
    std::vector<OpenWrite> writes; // oldest first
};
OpenWrites& openWrites()
{
    static OpenWrites* const list = new OpenWrites;
    return *list;
}

// The list's lock, held with its holder known.
class Held {
public:
    explicit Held(OpenWrites& list) : _list(list)
    {
        _list.guard.lock();
        _list.owner.store(std::this_thread::get_id());
    }
    ~Held()
    {
        _list.owner.store(std::thread::id());
        _list.guard.unlock();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    OpenWrites& _list;
};

std::atomic<const PlacingWatch*> g_placingWatch{nullptr};

} // namespace

void registerOpenWrite(Replacement* write)
{
    OpenWrites& list = openWrites();
    const Held held(list);
    reachStep(Step::Listing);
    for (const OpenWrite& w : list.writes)
        if (w.write == write)
            return;
    list.writes.push_back({write, std::this_thread::get_id()});
}

void unregisterOpenWrite(Replacement* write)
{
    OpenWrites& list = openWrites();
    const Held held(list);
    list.writes.erase(std::remove_if(list.writes.begin(), list.writes.end(),
                                     [write](const OpenWrite& w) { return w.write == write; }),
                      list.writes.end());
}

int abandonOpenWrites(int* damaged)
{
    const std::thread::id self = std::this_thread::get_id();
    std::vector<Replacement*> mine;
    {
        // Tried once, never waited for: a process that ends after a failure inside the list's
        // section (an error nobody handles is not unwound) still holds it, on this thread or on
        // another, and would wait for good. Where this thread holds it, it is not tried at all.
        OpenWrites& list = openWrites();
        std::unique_lock<std::mutex> guard(list.guard, std::defer_lock);
        if (list.owner.load() != self)
            (void)guard.try_lock();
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
    const Held held(list);
    return static_cast<int>(std::count_if(list.writes.begin(), list.writes.end(),
                                          [self](const OpenWrite& w) { return w.thread == self; }));
}

void setPlacingWatch(const PlacingWatch* watch) { g_placingWatch.store(watch); }

void overwriteBegins(const std::string& shownFolder, const std::string& name)
{
    const PlacingWatch* const watch = g_placingWatch.load();
    if (watch == nullptr || watch->overwriting == nullptr)
        return;
    const int error = errno;
    const std::string copy = shownFolder + name;
    watch->overwriting(copy.c_str());
    errno = error;
}

void oldContentPutBack()
{
    const PlacingWatch* const watch = g_placingWatch.load();
    if (watch == nullptr || watch->putBack == nullptr)
        return;
    const int error = errno;
    watch->putBack();
    errno = error;
}

Placing::Placing() : _pWatch(g_placingWatch.load())
{
    if (_pWatch != nullptr) {
        const int error = errno;
        _pWatch->placing();
        reachStep(Step::Placing);
        errno = error;
    }
}

Placing::~Placing() { done(false); }

void Placing::done(bool inPlace)
{
    if (_pWatch == nullptr)
        return;
    const PlacingWatch* const watch = _pWatch;
    _pWatch = nullptr;
    // The step's error stays for the caller.
    const int error = errno;
    watch->placed(inPlace);
    errno = error;
}

} // namespace targetfiles
