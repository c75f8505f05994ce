// Tests that need outside data or an independent program (an oracle) ask for it through
// MVK_REQUIRE: where it is missing the test skips with the reason, except in CI (CI=true), where a
// missing oracle or data folder is a failure, so that a run never passes by checking nothing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

inline bool mvkInCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// An executable program at that path, or found on PATH by its bare name.
inline bool mvkHaveProgram(const std::string& program)
{
    if (program.empty())
        return false;
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

inline bool mvkHaveFolder(const std::string& folder)
{
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Skips the test (fails it in CI) when cond is false; what names what is missing.
#define MVK_REQUIRE(cond, what)                                                                    \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            if (mvkInCi())                                                                         \
                FAIL() << "missing in CI: " << (what);                                            \
            else                                                                                   \
                GTEST_SKIP() << "missing: " << (what);                                            \
        }                                                                                          \
    } while (false)
