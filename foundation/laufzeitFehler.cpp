#include "foundation/laufzeitFehler.h"

#include "platform/gui/application.h"
#include "platform/sys/files.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cerrno>
#include <exception>
#include <string>
#include <pthread.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace {

LaufzeitFehlerSicherung& sicherung()
{
    static LaufzeitFehlerSicherung s;
    return s;
}

// The line that says the session was not saved, with its line end; never freed (the guard's signal
// handler may read it at any moment).
std::atomic<const std::string*> g_zeile{nullptr};

void zeileSetzen(const std::function<std::string()>& text)
{
    if (!text)
        return;
    try {
        const std::string zeile = text();
        if (!zeile.empty())
            g_zeile.store(new std::string(zeile + "\n"));
    } catch (...) {
        // The line set before stays.
    }
}

// Says the line and ends the process; async-signal-safe.
[[noreturn]] void nichtGesichertEnden()
{
    const std::string* zeile = g_zeile.load();
    if (zeile != nullptr) {
        const char* at = zeile->data();
        size_t rest = zeile->size();
        while (rest > 0) {
            const ssize_t put = ::write(STDERR_FILENO, at, rest);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                break;
            at += put;
            rest -= static_cast<size_t>(put);
        }
    }
    ::_exit(EXIT_FAILURE);
}

void fristAbgelaufen(int) { nichtGesichertEnden(); }

// The guard: ends the process with the line once `frist` has passed (set again, it counts anew).
// The signal is let through on the calling thread; any thread that takes it ends the process.
void fristStellen(std::chrono::milliseconds frist)
{
    struct sigaction ende {};
    ende.sa_handler = fristAbgelaufen;
    sigemptyset(&ende.sa_mask);
    (void)::sigaction(SIGALRM, &ende, nullptr);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    (void)::pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    struct itimerval zeit {};
    zeit.it_value.tv_sec = static_cast<time_t>(frist.count() / 1000);
    zeit.it_value.tv_usec = static_cast<suseconds_t>(frist.count() % 1000 * 1000);
    (void)::setitimer(ITIMER_REAL, &zeit, nullptr);
}

// The thread that saves (the GUI thread, or the failing one where there is none).
thread_local bool t_sichert = false;

// Gives up the writes under way, saves once and ends the process.
[[noreturn]] void sichernUndEnden()
{
    t_sichert = true;
    fristStellen(kAufgebenFrist);
    const LaufzeitFehlerSicherung& s = sicherung();
    try {
        if (s.aufgeben && !s.aufgeben())
            nichtGesichertEnden();
        // The one wait of the save, and what the save does besides.
        fristStellen(FileLockWait() + kAufgebenFrist);
        if (s.sichern)
            s.sichern();
    } catch (...) {
        nichtGesichertEnden();
    }
    std::_Exit(EXIT_FAILURE);
}

[[noreturn]] void laufzeitFehler()
{
    // A second error on the thread that saves (inside the save): the save will not be done.
    if (t_sichert)
        nichtGesichertEnden();
    // A second error on another thread: the first one ends the process (the guard sees to it).
    static std::atomic<bool> begonnen{false};
    if (begonnen.exchange(true)) {
        for (;;)
            ::pause();
    }
    // Nothing handled from here on may hold the end up: the guard is set before anything else.
    fristStellen(kAufgebenFrist);
    zeileSetzen(sicherung().nichtGesichert);
    // On another thread than the GUI thread, the GUI thread does it.
    if (EndWindowMessages(sichernUndEnden)) {
        for (;;)
            ::pause();
    }
    sichernUndEnden();
}

} // namespace

void installLaufzeitFehlerHandler(LaufzeitFehlerSicherung s)
{
    sicherung() = std::move(s);
    zeileSetzen(sicherung().nichtGesichert);
    std::set_terminate(laufzeitFehler);
}
