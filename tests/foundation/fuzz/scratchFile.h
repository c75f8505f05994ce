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

// A file of its own per process, holding the given bytes: in $TMPDIR where it is set (scripts/test
// and CTest hand each run a folder of its own, removed afterwards), else in shared memory where there
// is, so no disk is busied.
inline const std::string& withBytes(const unsigned char* data, size_t size, const char* suffix)
{
    static const std::string path = [suffix] {
        const char* tmpdir = std::getenv("TMPDIR");
        std::string folder = tmpdir != nullptr && tmpdir[0] == '/'        ? std::string(tmpdir)
                             : ::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm")
                                                               : std::string("/tmp");
        std::string name = folder + "/mvk_fuzz_" + std::to_string(::getpid()) + "_" + suffix;
        return name;
    }();
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    check(fd >= 0 && ::write(fd, data, size) == static_cast<ssize_t>(size) && ::close(fd) == 0);
    return path;
}

// A byte of a UTF-8 sequence after its first.
inline bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Well-formed UTF-8 by its byte patterns (the checks' own reading, apart from the reader's).
inline bool validUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if (!isContinuation(s[i + k]))
                return false;
        i += n;
    }
    return true;
}

} // namespace fuzzfile
