// The fuzz input as a file: the readers under test read files by name.
#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace fuzzfile {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A file of its own per process (in shared memory where there is, so no disk is busied), holding
// the given bytes.
inline const std::string& withBytes(const unsigned char* data, size_t size, const char* suffix)
{
    static const std::string path = [suffix] {
        std::string folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string name = folder + "/mvk_fuzz_" + std::to_string(::getpid()) + "_" + suffix;
        return name;
    }();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0 && ::write(fd, data, size) == static_cast<ssize_t>(size) && ::close(fd) == 0);
    return path;
}

} // namespace fuzzfile
