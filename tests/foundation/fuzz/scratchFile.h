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
// is, so no disk is busied. Its name has a random part and it is made new (mkostemps: O_CREAT|O_EXCL,
// so no file or link another user put in a shared folder is taken); each input is written through
// the descriptor kept from then on, never by the name again, and the file goes when the process ends.
// The name ends in `suffix` (the readers look at it).
inline const std::string& withBytes(const unsigned char* data, size_t size, const char* suffix)
{
    struct Scratch {
        std::string path;
        int fd = -1;
        ~Scratch()
        {
            if (fd >= 0) {
                ::unlink(path.c_str());
                ::close(fd);
            }
        }
    };
    static Scratch scratch;
    if (scratch.fd < 0) {
        const char* tmpdir = std::getenv("TMPDIR");
        const std::string folder = tmpdir != nullptr && tmpdir[0] == '/'        ? std::string(tmpdir)
                                   : ::access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm")
                                                                     : std::string("/tmp");
        const std::string tail = std::string("_") + suffix;
        scratch.path = folder + "/mvk_fuzz_XXXXXX" + tail;
        scratch.fd = ::mkostemps(scratch.path.data(), static_cast<int>(tail.size()), O_CLOEXEC);
        check(scratch.fd >= 0);
    }
    check(::ftruncate(scratch.fd, 0) == 0 && ::pwrite(scratch.fd, data, size, 0) == static_cast<ssize_t>(size));
    return scratch.path;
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
