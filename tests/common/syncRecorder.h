// Records the order of fsync() and rename() (or renameat()) calls made by the code under test, and
// of the names given to files without replacing anything (linkat(), renameat2(); a writer's own
// temporary names are not recorded), so a test can check that data are synced before a rename and
// the folder after it; and can make a write (pwrite) or a rename fail, as a disk that fills up or
// fails. Include it in
// exactly one source file of a test executable: it defines fsync, rename, renameat, renameat2,
// linkat and pwrite for that executable (calls are passed on to the C library's functions). Further source files of the executable that only use its hooks
// define MVK_TESTS_HOOKS_ONLY before they include it.
#ifndef MVK_TESTS_SYNC_RECORDER_H
#define MVK_TESTS_SYNC_RECORDER_H

#include <dlfcn.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace syncrecorder {

inline std::mutex& lock()
{
    static std::mutex m;
    return m;
}
inline bool& active()
{
    static bool on = false;
    return on;
}
inline std::vector<std::string>& calls()
{
    static std::vector<std::string> c;
    return c;
}
inline void record(std::string call)
{
    std::lock_guard<std::mutex> guard(lock());
    if (active())
        calls().push_back(std::move(call));
}
inline void start()
{
    std::lock_guard<std::mutex> guard(lock());
    calls().clear();
    active() = true;
}
inline std::vector<std::string> stop()
{
    std::lock_guard<std::mutex> guard(lock());
    active() = false;
    return calls();
}
inline std::string joined(const std::vector<std::string>& list)
{
    std::string all;
    for (const std::string& c : list)
        all += (all.empty() ? "" : " ") + c;
    return all;
}

// Called before each fsync() of a file (not of a folder) when set: a test can stop a writer there,
// when all its data are written and nothing is renamed yet (a kill at the worst moment).
inline void (*&beforeFileSync())()
{
    static void (*hook)() = nullptr;
    return hook;
}

// While true, each fsync() of a folder fails with EIO (after the rename, as a disk that fails then).
inline bool& folderSyncFails()
{
    static bool on = false;
    return on;
}

// When set to n > 0, the n-th fsync() of a file from now on fails with failedSyncError() (a disk
// that fails while a file is written), in whichever thread it runs.
inline std::atomic<int>& failFileSync()
{
    static std::atomic<int> countdown{0};
    return countdown;
}

// The error that fsync() (failFileSync) fails with: EIO unless set (a disk that fills up or a quota
// that runs out as the data reach it: ENOSPC, EDQUOT).
inline std::atomic<int>& failedSyncError()
{
    static std::atomic<int> error{EIO};
    return error;
}

// When set to n > 0, that many milliseconds pass before a failing fsync() (failFileSync) reports its
// failure: a disk that is slow to fail.
inline std::atomic<int>& failedSyncDelayMs()
{
    static std::atomic<int> ms{0};
    return ms;
}

// Called before each rename() when set: a test can stop a writer there, when its file is complete,
// synced and named, and not yet in place.
inline void (*&beforeRename())()
{
    static void (*hook)() = nullptr;
    return hook;
}

// When set to n > 0, the n-th pwrite() from now on fails with ENOSPC; where pwritesStayFailing()
// is true then, so does every one after it, until failPwrite() is set again (0: none fails).
inline std::atomic<int>& failPwrite()
{
    static std::atomic<int> countdown{0};
    return countdown;
}
inline std::atomic<bool>& pwritesStayFailing()
{
    static std::atomic<bool> on{false};
    return on;
}

// When set to n > 0, the n-th rename (rename(), renameat(), renameat2() of any kind) from now on
// fails with EIO: a name a writer cannot give.
inline std::atomic<int>& failRename()
{
    static std::atomic<int> countdown{0};
    return countdown;
}
inline bool renameFailsNow()
{
    int left = failRename().load();
    while (left > 0 && !failRename().compare_exchange_weak(left, left - 1)) {
    }
    if (left != 1)
        return false;
    errno = EIO;
    return true;
}

inline void recordRename(const char* to)
{
    if (beforeRename() != nullptr)
        beforeRename()();
    std::string name = to;
    size_t slash = name.find_last_of('/');
    record("rename(" + (slash == std::string::npos ? name : name.substr(slash + 1)) + ")");
}

// A name given to a file without replacing anything: recorded as "name(<name>)", but for the
// writers' own temporary names (".mvk~…").
inline void recordName(const char* to)
{
    std::string name = to;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    if (name.rfind(".mvk~", 0) != 0)
        record("name(" + name + ")");
}

} // namespace syncrecorder

#ifndef MVK_TESTS_HOOKS_ONLY

extern "C" int fsync(int fd)
{
    struct stat st {};
    bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    if (!folder && syncrecorder::beforeFileSync() != nullptr)
        syncrecorder::beforeFileSync()();
    syncrecorder::record(folder ? "fsync(folder)" : "fsync(file)");
    if (!folder && syncrecorder::failFileSync() > 0 && --syncrecorder::failFileSync() == 0) {
        if (syncrecorder::failedSyncDelayMs() > 0)
            ::usleep(static_cast<useconds_t>(syncrecorder::failedSyncDelayMs()) * 1000);
        errno = syncrecorder::failedSyncError().load();
        return -1;
    }
    if (folder && syncrecorder::folderSyncFails()) {
        errno = EIO;
        return -1;
    }
    using Fn = int (*)(int);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept
{
    if (syncrecorder::renameFailsNow())
        return -1;
    syncrecorder::recordRename(to);
    using Fn = int (*)(const char*, const char*);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept
{
    if (syncrecorder::renameFailsNow())
        return -1;
    syncrecorder::recordRename(to);
    using Fn = int (*)(int, const char*, int, const char*);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "renameat"));
    return real(fromFolder, from, toFolder, to);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) noexcept
{
    if (syncrecorder::renameFailsNow())
        return -1;
    // An exchange puts a file at the name as a rename over it does.
    if ((flags & RENAME_NOREPLACE) != 0)
        syncrecorder::recordName(to);
    else
        syncrecorder::recordRename(to);
    using Fn = int (*)(int, const char*, int, const char*, unsigned int);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "renameat2"));
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept
{
    syncrecorder::recordName(to);
    using Fn = int (*)(int, const char*, int, const char*, int);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "linkat"));
    return real(fromFolder, from, toFolder, to, flags);
}

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t at)
{
    // The countdown; below 0 once it has run out with pwritesStayFailing() on.
    int left = syncrecorder::failPwrite().load();
    while (left > 0 &&
           !syncrecorder::failPwrite().compare_exchange_weak(left, left == 1 && syncrecorder::pwritesStayFailing() ? -1 : left - 1)) {
    }
    if (left == 1 || left < 0) {
        errno = ENOSPC;
        return -1;
    }
    using Fn = ssize_t (*)(int, const void*, size_t, off_t);
    static Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "pwrite"));
    return real(fd, data, size, at);
}

#endif // MVK_TESTS_HOOKS_ONLY

#endif
