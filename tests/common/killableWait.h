// A wait of the kind a network file system that does not answer makes: no signal handler runs on the
// waiting thread and only the end of the process ends the wait. A child made with vfork's flags
// shares the process's memory and keeps the calling thread in such a wait until it ends; the child
// waits for a pipe nobody writes and ends once the process has ended (the pipe's last writer goes
// with it), or after kEventWait, a guard only: the call then says "the killable wait ended" on
// standard error and returns.
#pragma once

#include "tests/common/eventWait.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace killbar {

// The child's: it runs on a stack of its own in the process's memory, and uses only these and
// system calls.
inline int g_liest = -1;
inline int g_schreibtNicht = -1;
inline int g_sagt = -1;
inline struct pollfd g_wartet {};
inline const char g_zeichen = 'x';
alignas(64) inline char g_stapel[64 * 1024];

inline int kindWarten(void*)
{
    (void)::syscall(SYS_close, g_schreibtNicht);
    if (g_sagt >= 0)
        (void)::syscall(SYS_write, g_sagt, &g_zeichen, 1);
    g_wartet.fd = g_liest;
    g_wartet.events = POLLIN;
    (void)::syscall(SYS_poll, &g_wartet, 1, kEventWaitMs);
    ::syscall(SYS_exit, 0);
    return 0;
}

} // namespace killbar

// Waits as above; where `gesagt` >= 0, the child writes a byte into it once the wait has begun.
inline void killableWait(int gesagt = -1)
{
    int rohr[2];
    if (::pipe2(rohr, O_CLOEXEC) != 0)
        return;
    killbar::g_liest = rohr[0];
    killbar::g_schreibtNicht = rohr[1];
    killbar::g_sagt = gesagt;
    (void)::clone(killbar::kindWarten, killbar::g_stapel + sizeof killbar::g_stapel,
                  CLONE_VM | CLONE_VFORK | SIGCHLD, nullptr);
    static const char text[] = "the killable wait ended\n";
    (void)!::write(STDERR_FILENO, text, sizeof text - 1);
}
