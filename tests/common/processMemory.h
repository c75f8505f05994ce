// The memory figures of the test process (from /proc/self/status), and a cap on its address space
// for tests that show what a writer or reader does when the memory runs out.
#pragma once

#include <fstream>
#include <string>
#include <sys/resource.h>

namespace testmem {

// A figure of /proc/self/status in KiB ("VmSize", "VmRSS", ...); -1 when it cannot be read.
inline long long statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = field + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(key.size()));
    return -1;
}

// Caps the process's address space at what it has mapped now plus extraKiB; false when that cannot
// be done. Meant for a child process or a fresh run of the test program: the cap stays.
inline bool capAddressSpaceAbove(long long extraKiB)
{
    const long long now = statusKiB("VmSize");
    if (now <= 0)
        return false;
    const rlim_t cap = rlim_t(now + extraKiB) * 1024;
    const struct rlimit limit = {cap, cap};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

} // namespace testmem
