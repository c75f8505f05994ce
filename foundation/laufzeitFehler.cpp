#include "foundation/laufzeitFehler.h"

#include "platform/gui/application.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/openWrites.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <pthread.h>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

namespace {

LaufzeitFehlerSicherung& sicherung()
{
    static LaufzeitFehlerSicherung s;
    return s;
}

std::atomic<long long> g_spielraumMs{std::chrono::milliseconds(kAufgebenFrist).count()};

// The lines that say the session was not saved and that it was, with their line ends; never freed
// (the deadline's signal handler may read them at any moment).
std::atomic<const std::string*> g_nichtGesichert{nullptr};
std::atomic<const std::string*> g_gesichert{nullptr};

void zeileSetzen(std::atomic<const std::string*>& zeile, const std::string& text)
{
    if (!text.empty())
        zeile.store(new std::string(text + "\n"));
}

void zeileSetzen(std::atomic<const std::string*>& zeile, const std::function<std::string()>& text)
{
    if (!text)
        return;
    try {
        zeileSetzen(zeile, text());
    } catch (...) {
        // The line set before stays.
    }
}

// What the settings file holds, and who ends the process.
enum Stand : int {
    Offen,        // the file as it was: nothing of the session in place
    Setzt,        // the saving thread puts the file in place (the deadline's signal held back there)
    Gesetzt,      // the session is in the settings file
    EndetOffen,   // the end is under way, saying the session was not saved
    EndetGesetzt, // the end is under way, saying it was saved
};
std::atomic<int> g_stand{Offen};
// The thread that saves (the GUI thread, or the failing one where there is none), known before its
// first placing step.
std::atomic<pthread_t> g_sichernder{};
thread_local bool t_sichert = false;
// This thread's placing step is the one the line follows.
thread_local bool t_verfolgt = false;

// Async-signal-safe.
void schreiben(const std::string* zeile)
{
    if (zeile == nullptr)
        return;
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

// Ends the process with the line that tells what the settings file holds; async-signal-safe.
// Returns only where another thread ends it: its end is under way, or the saving thread is in its
// placing step (the deadline's signal is then handed to it, which takes it once the step is done).
void enden()
{
    for (;;) {
        int stand = g_stand.load();
        switch (stand) {
        case Offen:
            if (g_stand.compare_exchange_strong(stand, EndetOffen)) {
                schreiben(g_nichtGesichert.load());
                ::_exit(EXIT_FAILURE);
            }
            break;
        case Gesetzt:
            if (g_stand.compare_exchange_strong(stand, EndetGesetzt)) {
                schreiben(g_gesichert.load());
                ::_exit(EXIT_FAILURE);
            }
            break;
        case Setzt:
            if (::pthread_equal(::pthread_self(), g_sichernder.load()) != 0) {
                // On the saving thread, ended from inside its placing step (not unwound): the step
                // did not put the file in place.
                (void)g_stand.compare_exchange_strong(stand, Offen);
                break;
            }
            (void)::pthread_kill(g_sichernder.load(), SIGALRM);
            return;
        default:
            return;
        }
    }
}

[[noreturn]] void endenOderWarten()
{
    enden();
    for (;;)
        ::pause();
}

void fristAbgelaufen(int) { enden(); }

void alarmSperren(int wie)
{
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    (void)::pthread_sigmask(wie, &alarm, nullptr);
}

// The deadline: ends the process with the line once `frist` has passed. Set once, at the error. The
// signal is let through on the calling thread; any thread that takes it ends the process.
void fristStellen(std::chrono::milliseconds frist)
{
    struct sigaction ende {};
    ende.sa_handler = fristAbgelaufen;
    sigemptyset(&ende.sa_mask);
    (void)::sigaction(SIGALRM, &ende, nullptr);
    alarmSperren(SIG_UNBLOCK);
    struct itimerval zeit {};
    zeit.it_value.tv_sec = static_cast<time_t>(frist.count() / 1000);
    zeit.it_value.tv_usec = static_cast<suseconds_t>(frist.count() % 1000 * 1000);
    (void)::setitimer(ITIMER_REAL, &zeit, nullptr);
}

// The saving thread's placing steps (platform/targetfiles/openWrites.h): the deadline's signal is
// held back on it for the step, and the state follows what the step did before it comes through.
void setztBeginnt()
{
    if (!t_sichert)
        return;
    alarmSperren(SIG_BLOCK);
    int stand = Offen;
    t_verfolgt = g_stand.compare_exchange_strong(stand, Setzt);
    // Another thread ends the process, saying the session was not saved: nothing is put in place.
    if (stand == EndetOffen || stand == EndetGesetzt)
        for (;;)
            ::pause();
}

void setztEndet(bool gesetzt)
{
    if (!t_sichert)
        return;
    if (t_verfolgt) {
        t_verfolgt = false;
        g_stand.store(gesetzt ? Gesetzt : Offen);
    }
    alarmSperren(SIG_UNBLOCK);
}

const targetfiles::PlacingWatch kSetzen{setztBeginnt, setztEndet};

// Gives up the writes under way, saves once and ends the process.
[[noreturn]] void sichernUndEnden()
{
    t_sichert = true;
    g_sichernder.store(::pthread_self());
    alarmSperren(SIG_UNBLOCK);
    targetfiles::setPlacingWatch(&kSetzen);
    const LaufzeitFehlerSicherung& s = sicherung();
    try {
        if ((s.aufgeben && !s.aufgeben()) || !s.sichern)
            endenOderWarten();
        const std::string nicht = s.sichern();
        if (nicht.empty()) {
            // Saved, also where there was nothing to write.
            int stand = Offen;
            (void)g_stand.compare_exchange_strong(stand, Gesetzt);
        } else {
            // The save's own line, with its reason, in place of the general one.
            zeileSetzen(g_nichtGesichert, nicht);
        }
    } catch (...) {
    }
    endenOderWarten();
}

[[noreturn]] void laufzeitFehler()
{
    // A second error on the thread that saves (inside the save): the save will not be done.
    if (t_sichert)
        endenOderWarten();
    // A second error on another thread: the first one ends the process (the deadline sees to it).
    static std::atomic<bool> begonnen{false};
    if (begonnen.exchange(true)) {
        for (;;)
            ::pause();
    }
    // The one deadline, set before anything else: nothing handled from here on may hold the end up.
    fristStellen(FileLockWait() + std::chrono::milliseconds(g_spielraumMs.load()));
    zeileSetzen(g_nichtGesichert, sicherung().nichtGesichert);
    zeileSetzen(g_gesichert, sicherung().gesichert);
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
    zeileSetzen(g_nichtGesichert, sicherung().nichtGesichert);
    zeileSetzen(g_gesichert, sicherung().gesichert);
    std::set_terminate(laufzeitFehler);
}

void setLaufzeitFehlerSpielraum(std::chrono::milliseconds spielraum) { g_spielraumMs.store(spielraum.count()); }
