// mvk_test_scratch <program> [<argument>...]: runs a test that is no GoogleTest program of the
// project's (a script, a test under xvfb-run, the program run) in a temporary folder and a home of
// its own (testScratch.h), removed when it ends; its exit status is the program's (a program that
// died of a signal ends this one with the same signal, as CTest then reports). Where no such folder
// can be had, it says why and ends with 1, the program not started.
#include "tests/common/testScratch.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <program> [<argument>...]\n", argv[0]);
        return 2;
    }
    int status = 0;
    {
        const testscratch::TestScratch scratch;
        if (!scratch.ready()) {
            std::fprintf(stderr, "%s: %s\n", argv[0], scratch.why().c_str());
            return 1;
        }
        pid_t child = -1;
        const int failed = ::posix_spawnp(&child, argv[1], nullptr, nullptr, argv + 1, environ);
        if (failed != 0) {
            std::fprintf(stderr, "%s: %s cannot be started: %s\n", argv[0], argv[1], std::strerror(failed));
            return 127;
        }
        // Ctrl-C and the like reach the test itself (the same process group); this one waits for it.
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGQUIT, SIG_IGN);
        while (::waitpid(child, &status, 0) < 0)
            if (errno != EINTR)
                return 1;
    }
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        ::raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
