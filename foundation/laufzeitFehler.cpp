#include "foundation/laufzeitFehler.h"

#include "platform/gui/application.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/openWrites.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <memory>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace {

LaufzeitFehlerSicherung& sicherung()
{
    static LaufzeitFehlerSicherung s;
    return s;
}

std::atomic<long long> g_spielraumMs{std::chrono::milliseconds(kAufgebenFrist).count()};

// The lines that say the session was not saved, that it was, that it cannot be known, and that the
// file may hold part of the new content and part of the old (with the path of the copy that keeps
// the old one), with their line ends; never freed (the deadline's thread may read them at any
// moment).
std::atomic<const std::string*> g_nichtGesichert{nullptr};
std::atomic<const std::string*> g_gesichert{nullptr};
std::atomic<const std::string*> g_ungewiss{nullptr};
std::atomic<const std::string*> g_teilweise{nullptr};
// The save came back with its own line saying what was not saved and why.
std::atomic<bool> g_eigeneZeile{false};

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

void zeilenSetzen()
{
    zeileSetzen(g_nichtGesichert, sicherung().nichtGesichert);
    zeileSetzen(g_gesichert, sicherung().gesichert);
    zeileSetzen(g_ungewiss, sicherung().ungewiss);
}

// What the settings file holds, and who ends the process.
enum Stand : int {
    Offen,          // the file as it was: nothing of the session in place
    Setzt,          // the saving thread puts the file in place
    Gesetzt,        // the session is in the settings file
    Ueberschreibt,  // the saving thread writes the file in place: it may hold part of the new content
                    // and part of the old one, which is whole in the named copy (g_teilweise)
    EndetOffen,     // the end is under way, saying the session was not saved
    EndetGesetzt,   // the end is under way, saying it was saved
    EndetUngewiss,  // the end is under way, saying it cannot be known
    EndetTeilweise, // the end is under way, saying the file may hold part of each and where the old is
};
std::atomic<int> g_stand{Offen};
thread_local bool t_sichert = false;
// This thread's placing step is the one the line follows, and what the file held before it.
thread_local bool t_verfolgt = false;
thread_local int t_vorher = Offen;
// This thread's write in place is the one the line follows (Ueberschreibt).
thread_local bool t_ueberschreibt = false;

// The deadline's thread.
enum Wache : int {
    KeineWache, // none runs: an error ends the process at once, unsaved
    Wartet,     // it waits for an error
    Laeuft,     // the deadline is set (g_fristNs): it sleeps until then
    Beendet,    // its owner ends it
};
std::atomic<int> g_wache{KeineWache};
std::atomic<long long> g_fristNs{0}; // on CLOCK_MONOTONIC
std::atomic<int> g_wecker{-1};
// How many forks this process is away from the one that started the deadline's thread (counted in
// each child of a fork).
std::atomic<unsigned> g_gabelungen{0};

// In the child of a fork: the deadline's thread is the parent's, which this process has not got,
// and the descriptor that wakes it is shared with the parent. The child takes no part of it: it is
// a process without a deadline's thread (its run-time error ends it at once, unsaved), and never
// wakes the parent's.
void imKindDerGabelung()
{
    g_wache.store(KeineWache);
    g_wecker.store(-1);
    g_gabelungen.fetch_add(1);
}

[[noreturn]] void warten()
{
    for (;;)
        ::pause();
}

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

// Ends the process with the line that tells what the settings file holds; async-signal-safe (it
// touches atomics and makes two system calls). Returns only where another thread's end is under way,
// or where the saving thread is in its placing step and the caller is neither that thread nor the
// deadline's: the step's end, or the deadline, ends the process then.
void enden(bool frist)
{
    for (;;) {
        int stand = g_stand.load();
        int endet = EndetOffen;
        const std::string* zeile = nullptr;
        switch (stand) {
        case Offen:
            zeile = g_nichtGesichert.load();
            break;
        case Gesetzt:
            endet = EndetGesetzt;
            zeile = g_gesichert.load();
            break;
        case Setzt:
            // The deadline during the step, or the saving thread ended from inside it (not unwound):
            // whether the step put the file in place cannot be known.
            if (!frist && !t_verfolgt)
                return;
            endet = EndetUngewiss;
            zeile = g_ungewiss.load();
            break;
        case Ueberschreibt:
            // The file may hold part of each content; the save's own line where it came back (its
            // old content could not be put back: the line names the copy).
            endet = EndetTeilweise;
            zeile = g_eigeneZeile.load() ? g_nichtGesichert.load() : g_teilweise.load();
            if (zeile == nullptr)
                zeile = g_ungewiss.load();
            break;
        default:
            return;
        }
        if (g_stand.compare_exchange_strong(stand, endet)) {
            schreiben(zeile);
            ::_exit(EXIT_FAILURE);
        }
    }
}

[[noreturn]] void endenOderWarten()
{
    enden(false);
    warten();
}

// The deadline's thread: waits for the error (or its owner's end), then sleeps until the deadline
// and ends the process. It holds no lock and waits for nothing else; every signal is blocked on it.
void fristHalten(int wecker)
{
    std::uint64_t geweckt = 0;
    while (::read(wecker, &geweckt, sizeof geweckt) < 0 && errno == EINTR) {
    }
    if (g_wache.load() != Laeuft)
        return;
    // Until the deadline, on the monotonic clock; woken early only where a test brings the
    // deadline forward (laufzeitFehlerFristJetzt()), which it then reads anew.
    for (;;) {
        struct timespec jetzt {};
        (void)::clock_gettime(CLOCK_MONOTONIC, &jetzt);
        const long long rest =
            g_fristNs.load() - (static_cast<long long>(jetzt.tv_sec) * 1000000000 + jetzt.tv_nsec);
        if (rest <= 0)
            break;
        struct timespec spanne {};
        spanne.tv_sec = static_cast<time_t>(rest / 1000000000);
        spanne.tv_nsec = static_cast<long>(rest % 1000000000);
        struct pollfd wach {};
        wach.fd = wecker;
        wach.events = POLLIN;
        if (::ppoll(&wach, 1, &spanne, nullptr) > 0)
            (void)!::read(wecker, &geweckt, sizeof geweckt);
    }
    enden(true);
    warten(); // another thread's end is under way
}

// Sets the one deadline, from now, and wakes the deadline's thread; false where none runs.
bool fristStellen(std::chrono::milliseconds spanne)
{
    struct timespec jetzt {};
    (void)::clock_gettime(CLOCK_MONOTONIC, &jetzt);
    g_fristNs.store(static_cast<long long>(jetzt.tv_sec) * 1000000000 + jetzt.tv_nsec +
                    std::chrono::duration_cast<std::chrono::nanoseconds>(spanne).count());
    int wache = Wartet;
    if (!g_wache.compare_exchange_strong(wache, Laeuft))
        return false;
    const std::uint64_t eins = 1;
    while (::write(g_wecker.load(), &eins, sizeof eins) < 0 && errno == EINTR) {
    }
    return true;
}

// The saving thread's placing steps (platform/targetfiles/openWrites.h): the state follows what the
// step did. Where the deadline has come, the step is not taken and its end not told: the deadline's
// thread ends the process with the line for what was there before.
void setztBeginnt()
{
    if (!t_sichert)
        return;
    int stand = t_ueberschreibt ? Ueberschreibt : Offen;
    t_vorher = stand;
    t_verfolgt = g_stand.compare_exchange_strong(stand, Setzt);
    if (t_verfolgt)
        t_ueberschreibt = false;
    if (stand >= EndetOffen)
        warten();
}

void setztEndet(bool gesetzt)
{
    if (!t_sichert || !t_verfolgt)
        return;
    int stand = Setzt;
    const bool erzaehlt = g_stand.compare_exchange_strong(stand, gesetzt ? Gesetzt : t_vorher);
    t_verfolgt = false;
    if (!erzaehlt)
        warten(); // the deadline came during the step
    t_ueberschreibt = !gesetzt && t_vorher == Ueberschreibt;
}

// The saving thread's write in place: the line for the file it may leave is made before anything
// is written (on this thread: the deadline's only reads it). Where the deadline has come, nothing is
// written: its line said the file is as it was.
void ueberschreibtBeginnt(const char* kopie)
{
    if (!t_sichert)
        return;
    g_teilweise.store(nullptr);
    const auto& zeile = sicherung().teilweise;
    if (zeile)
        zeileSetzen(g_teilweise, [&zeile, kopie] { return zeile(kopie); });
    int stand = Offen;
    t_ueberschreibt = g_stand.compare_exchange_strong(stand, Ueberschreibt);
    if (stand >= EndetOffen)
        warten();
}

// The file holds its old content whole again. Where the deadline came meanwhile, the copy its line
// names stays.
void altesZurueck()
{
    if (!t_sichert || !t_ueberschreibt)
        return;
    t_ueberschreibt = false;
    int stand = Ueberschreibt;
    if (!g_stand.compare_exchange_strong(stand, Offen))
        warten();
}

const targetfiles::PlacingWatch kSetzen{setztBeginnt, setztEndet, ueberschreibtBeginnt, altesZurueck};

// Gives up the writes under way, saves once and ends the process.
[[noreturn]] void sichernUndEnden()
{
    t_sichert = true;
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
            g_eigeneZeile.store(true);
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
    if (begonnen.exchange(true))
        warten();
    // The one deadline, set before anything else: nothing handled from here on may hold the end up.
    // Without the thread that keeps it, nothing would: the process ends at once, unsaved.
    if (!fristStellen(FileLockWait() + std::chrono::milliseconds(g_spielraumMs.load())))
        endenOderWarten();
    zeilenSetzen();
    // On another thread than the GUI thread, the GUI thread does it.
    if (EndWindowMessages(sichernUndEnden))
        warten();
    sichernUndEnden();
}

} // namespace

LaufzeitFehlerHandler::LaufzeitFehlerHandler(LaufzeitFehlerSicherung s)
{
    // Once per process (a handler for the child of a fork cannot be taken back).
    static const bool gabelungGesehen = ::pthread_atfork(nullptr, nullptr, imKindDerGabelung) == 0;
    (void)gabelungGesehen;
    _nGabelungen = g_gabelungen.load();
    sicherung() = std::move(s);
    zeilenSetzen();
    // The deadline's thread takes no signal: a handler of the program's never runs on it.
    sigset_t alle;
    sigset_t vorher;
    sigfillset(&alle);
    (void)::pthread_sigmask(SIG_SETMASK, &alle, &vorher);
    _nWecker = ::eventfd(0, EFD_CLOEXEC);
    if (_nWecker >= 0) {
        try {
            g_wecker.store(_nWecker);
            _oFrist = std::make_unique<std::thread>(fristHalten, _nWecker);
            g_wache.store(Wartet);
        } catch (const std::exception&) {
            // No thread: an error ends the process at once, unsaved.
        }
    }
    (void)::pthread_sigmask(SIG_SETMASK, &vorher, nullptr);
    _pVorher = std::set_terminate(laufzeitFehler);
}

LaufzeitFehlerHandler::~LaufzeitFehlerHandler()
{
    std::set_terminate(_pVorher);
    int wache = Wartet;
    if (g_wache.compare_exchange_strong(wache, Beendet)) {
        const std::uint64_t eins = 1;
        while (::write(_nWecker, &eins, sizeof eins) < 0 && errno == EINTR) {
        }
    }
    // In a child of a fork the thread is the parent's: its object is let go, never joined.
    if (_oFrist && g_gabelungen.load() != _nGabelungen)
        (void)_oFrist.release();
    // Where an error is under way, this waits for the deadline's end of the process.
    if (_oFrist && _oFrist->joinable())
        _oFrist->join();
    g_wache.store(KeineWache);
    g_wecker.store(-1);
    if (_nWecker >= 0)
        ::close(_nWecker);
}

void setLaufzeitFehlerSpielraum(std::chrono::milliseconds spielraum) { g_spielraumMs.store(spielraum.count()); }

void laufzeitFehlerFristJetzt()
{
    struct timespec jetzt {};
    (void)::clock_gettime(CLOCK_MONOTONIC, &jetzt);
    g_fristNs.store(static_cast<long long>(jetzt.tv_sec) * 1000000000 + jetzt.tv_nsec);
    const int wecker = g_wecker.load();
    const std::uint64_t eins = 1;
    while (g_wache.load() == Laeuft && wecker >= 0 && ::write(wecker, &eins, sizeof eins) < 0 && errno == EINTR) {
    }
}

std::chrono::steady_clock::time_point laufzeitFehlerFrist()
{
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(g_fristNs.load()));
}
