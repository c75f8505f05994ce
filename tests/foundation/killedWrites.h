// A save in a child process that is killed (SIGKILL) where its write reaches a step, for the tests
// of what a killed writer leaves behind.
#pragma once

#include "namingWays.h"
#include "platform/targetfiles/stepHook.h"

#include <csignal>
#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace killedwrites {

inline targetfiles::Step& killStep()
{
    static targetfiles::Step step = targetfiles::Step::Locked;
    return step;
}

// Runs save in a child whose temporary files are made and named the way `way` says, killed where its
// write reaches `step`; true when it died there.
inline bool killedAt(targetfiles::Step step, const namingways::Way& way, const std::function<void()>& save)
{
    const pid_t child = ::fork();
    if (child == 0) {
        namingways::use(way);
        killStep() = step;
        targetfiles::setStepHook([](targetfiles::Step reached) {
            if (reached == killStep())
                ::raise(SIGKILL);
        });
        save();
        ::_exit(0);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

} // namespace killedwrites
