// Test helpers for the writers' lock and temporary-file cases: another process that keeps something
// held (a file locked), and the names a folder holds.
#pragma once

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

// A child process that does something (its body) and then stays until it is destroyed (or the test
// process ends, also when a test fails half-way), so that what it holds stays held.
class Background {
public:
    explicit Background(const std::function<bool()>& body)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        _pid = ::fork();
        if (_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ready[0]);
            s_readyFd = ready[1];
            const char ok = body() ? '1' : '0';
            if (s_readyFd >= 0)
                (void)!::write(ready[1], &ok, 1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char ok = '0';
        _ready = _pid > 0 && ::read(ready[0], &ok, 1) == 1 && ok == '1';
        ::close(ready[0]);
    }
    ~Background() { stop(); }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    bool ready() const { return _ready; }
    void stop()
    {
        if (_pid > 0) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        _pid = -1;
        _ready = false;
    }

    // In the child: says it is ready before its body ends (a body that never ends, as a writer held
    // in a step hook).
    static void sayReady()
    {
        if (s_readyFd >= 0) {
            (void)!::write(s_readyFd, "1", 1);
            s_readyFd = -1;
        }
    }

private:
    static inline int s_readyFd = -1;
    pid_t _pid = -1;
    bool _ready = false;
};

// A child process that holds a file or a folder locked until the holder is destroyed: a file opened
// for writing, with a write lock on it (as a writer that may write it holds it) and an exclusive
// flock (as a writer holds its own temporary file); a folder with an exclusive flock.
class LockHolder {
public:
    explicit LockHolder(const std::string& path)
        : _child([path] {
              int fd = ::open(path.c_str(), O_RDWR);
              if (fd < 0 && errno == EISDIR)
                  fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY);
              struct flock write {};
              write.l_type = F_WRLCK;
              write.l_whence = SEEK_SET;
              const bool folder = fd >= 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY;
              return fd >= 0 && ::flock(fd, LOCK_EX) == 0 && (folder || ::fcntl(fd, F_OFD_SETLKW, &write) == 0);
          })
    {
    }

    // True once the child holds the lock.
    bool holding() const { return _child.ready(); }

    // Ends the child: its lock goes with it.
    void release() { _child.stop(); }

private:
    Background _child;
};

// Whether a request for a lock on the file (of that state) waits in the kernel's queue now: a line
// of /proc/locks for it marked "->", a request blocked by a lock held on the file.
inline bool requestQueuedOn(const struct stat& file)
{
    char at[64];
    std::snprintf(at, sizeof at, " %02x:%02x:%llu ", major(file.st_dev), minor(file.st_dev),
                  static_cast<unsigned long long>(file.st_ino));
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find("->") != std::string::npos && line.find(at) != std::string::npos)
            return true;
    return false;
}

// How many threads the calling process has now.
inline int threadsOfThisProcess()
{
    int threads = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++threads;
    }
    return threads;
}

// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
