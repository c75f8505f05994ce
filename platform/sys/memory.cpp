// Memory figures.
#include "platform/sys/memory.h"

#include <cstdio>
#include <cstring>
#include <sys/sysinfo.h>

// Takes the figures from /proc/meminfo and falls back to sysinfo only when no MemTotal line was
// found; returns FALSE for a null status, when both sources fail, or when the total is still zero.
BOOL GlobalMemoryStatusEx(MEMORYSTATUSEX* status)
{
    if (status == nullptr)
        return FALSE;
    std::uint64_t total = 0;
    std::uint64_t avail = 0;
    std::uint64_t swapTotal = 0;
    std::uint64_t swapFree = 0;
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            unsigned long long kb = 0;
            // Each line matches at most one label; the values are in kB and become bytes by
            // multiplying by 1024. A label that is absent leaves its figure at zero.
            if (std::sscanf(line, "MemTotal: %llu kB", &kb) == 1)
                total = kb * 1024ULL;
            else if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1)
                avail = kb * 1024ULL;
            else if (std::sscanf(line, "SwapTotal: %llu kB", &kb) == 1)
                swapTotal = kb * 1024ULL;
            else if (std::sscanf(line, "SwapFree: %llu kB", &kb) == 1)
                swapFree = kb * 1024ULL;
        }
        std::fclose(f);
    }
    if (total == 0) {
        struct sysinfo si {};
        if (::sysinfo(&si) != 0)
            return FALSE;
        total = static_cast<std::uint64_t>(si.totalram) * si.mem_unit;
        // The fallback counts free plus buffer RAM as available; mem_unit turns the kernel's unit
        // counts into bytes.
        avail = static_cast<std::uint64_t>(si.freeram + si.bufferram) * si.mem_unit;
        swapTotal = static_cast<std::uint64_t>(si.totalswap) * si.mem_unit;
        swapFree = static_cast<std::uint64_t>(si.freeswap) * si.mem_unit;
    }
    if (total == 0)
        return FALSE;
    // Clamping keeps total - avail from wrapping in the load figure below.
    if (avail > total)
        avail = total;
    status->ullTotalPhys = total;
    status->ullAvailPhys = avail;
    // Rounded percentage: total 8, avail 3 gives (5 * 100 + 4) / 8 = 63, where 62.5 rounds up.
    status->dwMemoryLoad = static_cast<DWORD>(((total - avail) * 100ULL + total / 2) / total);
    // The page-file figures are physical memory plus swap.
    status->ullTotalPageFile = total + swapTotal;
    status->ullAvailPageFile = avail + swapFree;
    status->ullTotalVirtual = 0x7FFFFFFFFFFFULL;
    status->ullAvailVirtual = 0x7FFFFFFFFFFFULL;
    status->ullAvailExtendedVirtual = 0;
    return TRUE;
}
