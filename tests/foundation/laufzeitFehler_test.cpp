// After a run-time error the settings are saved once and the process ends at once, within one
// deadline set at the error; its last line on standard error says what the settings file holds: that
// the session was saved, or that it was not.
#include "foundation/laufzeitFehler.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/openWrites.h"
#include "platform/targetfiles/stepHook.h"
#include "tempDir.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

namespace {

const char kNichtGesichert[] = "the session was not saved";
const char kGesichert[] = "the session was saved";
const char kFristAbgelaufen[] = "the deadline ended the process";

// A margin no load reaches: the end never waits for it where the process can end at once.
constexpr std::chrono::minutes kLangerSpielraum{10};

// A file of the test's folder, named alike in the test and in the death test's child (which runs the
// test again up to the statement).
std::string datei(const std::string& name) { return ::testing::TempDir() + "mvk_laufzeitfehler_" + name; }

// Standard error ends with this line.
::testing::Matcher<const std::string&> letzteZeile(const std::string& zeile)
{
    return ::testing::ContainsRegex("(^|\n)" + zeile + "\n$");
}

LaufzeitFehlerSicherung zeilen(LaufzeitFehlerSicherung s)
{
    s.nichtGesichert = [] { return std::string(kNichtGesichert); };
    s.gesichert = [] { return std::string(kGesichert); };
    return s;
}

// The failing code's lock, which it still holds when the error ends it (not unwound).
std::mutex g_gehalten;

enum class Sicherung {
    Gelingt,         // the save is done
    Scheitert,       // the save fails and says why
    Wirft,           // the save throws
    ZweiterFehler,   // a second run-time error inside the save
    NichtAufgegeben, // the writes under way cannot be given up
    Haengt,          // the save waits for the lock the failing code holds: the deadline ends it
};

void fehlerNachInstallieren(const std::string& file, Sicherung art)
{
    SetFileLockWait(std::chrono::milliseconds(100));
    // Where the save hangs, the deadline must end the process, whenever it comes.
    setLaufzeitFehlerSpielraum(art == Sicherung::Haengt ? std::chrono::milliseconds(100) : kLangerSpielraum);
    LaufzeitFehlerSicherung s;
    s.aufgeben = [art] { return art != Sicherung::NichtAufgegeben; };
    s.sichern = [file, art] {
        if (art == Sicherung::Haengt)
            g_gehalten.lock(); // held by the failing code for good
        std::ofstream(file, std::ios::app) << "gesichert\n";
        if (art == Sicherung::Wirft)
            throw std::runtime_error("fails while saving"); // must not save twice or loop
        if (art == Sicherung::ZweiterFehler)
            std::terminate();
        return art == Sicherung::Scheitert ? std::string("not saved: the file is in use") : std::string();
    };
    installLaufzeitFehlerHandler(zeilen(std::move(s)));
    g_gehalten.lock(); // the failing code's section
    std::terminate();  // what an error nobody handles ends in
}

// Where the deadline lies on the steady clock, as seen between two readings of it: from + the
// remaining time no earlier, to + the remaining time no later.
struct FristLage {
    std::chrono::steady_clock::time_point von, bis;
};
FristLage fristLage()
{
    struct itimerval zeit {};
    const auto von = std::chrono::steady_clock::now();
    (void)::getitimer(ITIMER_REAL, &zeit);
    const auto bis = std::chrono::steady_clock::now();
    const auto rest = std::chrono::seconds(zeit.it_value.tv_sec) + std::chrono::microseconds(zeit.it_value.tv_usec);
    return {von + rest, bis + rest};
}

// Says on standard error whether the deadline lies at the error plus the lock wait and the margin,
// and stays there while the writes are given up and the session is saved. (The timer keeps its time
// to a tick: kGenau.)
constexpr std::chrono::milliseconds kWartezeit{100};
constexpr std::chrono::milliseconds kGenau{20};
void fristBeobachten()
{
    SetFileLockWait(kWartezeit);
    setLaufzeitFehlerSpielraum(kLangerSpielraum);
    static std::chrono::steady_clock::time_point vorDemFehler;
    static FristLage beimAufgeben;
    LaufzeitFehlerSicherung s;
    s.aufgeben = [] {
        beimAufgeben = fristLage();
        // Giving the writes up takes a while: a deadline set again after it would lie later.
        const auto bis = std::chrono::steady_clock::now() + 10 * kGenau;
        while (std::chrono::steady_clock::now() < bis)
            std::this_thread::sleep_for(kGenau);
        return true;
    };
    s.sichern = [] {
        const FristLage beimSichern = fristLage();
        const bool abDemFehler = beimAufgeben.bis + kGenau >= vorDemFehler + kWartezeit + kLangerSpielraum &&
                                 beimAufgeben.von <= std::chrono::steady_clock::now() + kWartezeit + kLangerSpielraum;
        const bool bleibt = beimSichern.von <= beimAufgeben.bis + kGenau && beimAufgeben.von <= beimSichern.bis + kGenau;
        std::fprintf(stderr, abDemFehler && bleibt ? "the deadline was set once, for the wait and the margin\n"
                                                   : "the deadline was set anew or for another time\n");
        return std::string();
    };
    installLaufzeitFehlerHandler(zeilen(std::move(s)));
    vorDemFehler = std::chrono::steady_clock::now();
    std::terminate();
}

// The deadline comes while the save stands at `halt`: the step hook sends its signal there (as the
// timer would, at any moment) and the save goes no further.
std::atomic<targetfiles::Step> g_halt{targetfiles::Step::Placed};
void haltBeimSchritt(targetfiles::Step step)
{
    if (step != g_halt.load())
        return;
    (void)::kill(::getpid(), SIGALRM);
    for (;;)
        ::pause();
}

void fristKommtBeimSchritt(const std::string& file, targetfiles::Step halt)
{
    setLaufzeitFehlerSpielraum(kLangerSpielraum);
    g_halt = halt;
    LaufzeitFehlerSicherung s;
    s.aufgeben = [] { return true; };
    s.sichern = [file] {
        targetfiles::setStepHook(&haltBeimSchritt);
        return writeWholeFile(file, std::string("[Config]\nTooltip=F\n")) ? std::string() : std::string("failed");
    };
    installLaufzeitFehlerHandler(zeilen(std::move(s)));
    std::terminate();
}

// The list of writes under way held for good: another thread's write is being put on it (the hook
// holds it there), or the error comes inside that section on the failing thread itself. Where the
// deadline ends the process, it says so before its line.
std::atomic<bool> g_listeGehalten{false};
std::mutex g_listeMutex;
std::condition_variable g_listeSignal;
void listeHalten(targetfiles::Step step)
{
    if (step != targetfiles::Step::Listing)
        return;
    {
        const std::lock_guard<std::mutex> lock(g_listeMutex);
        g_listeGehalten = true;
    }
    g_listeSignal.notify_all();
    for (;;)
        ::pause();
}
void fehlerInDerListe(targetfiles::Step step)
{
    if (step == targetfiles::Step::Listing)
        std::terminate();
}

void (*g_fristHandler)(int) = nullptr;
void fristGesehen(int signal)
{
    static const char text[] = "the deadline ended the process\n";
    (void)!::write(STDERR_FILENO, text, sizeof text - 1);
    g_fristHandler(signal);
}

void fehlerBeiGehaltenerListe(const std::string& file, bool andererFaden)
{
    SetFileLockWait(std::chrono::milliseconds(100));
    setLaufzeitFehlerSpielraum(std::chrono::seconds(10));
    LaufzeitFehlerSicherung s;
    s.aufgeben = [] {
        struct sigaction gesetzt {};
        (void)::sigaction(SIGALRM, nullptr, &gesetzt);
        g_fristHandler = gesetzt.sa_handler;
        gesetzt.sa_handler = fristGesehen;
        (void)::sigaction(SIGALRM, &gesetzt, nullptr);
        return targetfiles::abandonOpenWrites() >= 0;
    };
    s.sichern = [file] {
        std::ofstream(file, std::ios::app) << "gesichert\n";
        return std::string();
    };
    installLaufzeitFehlerHandler(zeilen(std::move(s)));
    const std::string ziel = file + ".ziel";
    if (!andererFaden) {
        targetfiles::setStepHook(&fehlerInDerListe);
        (void)writeWholeFile(ziel, std::string("x"));
        return;
    }
    targetfiles::setStepHook(&listeHalten);
    std::thread([ziel] { (void)writeWholeFile(ziel, std::string("x")); }).detach();
    std::unique_lock<std::mutex> lock(g_listeMutex);
    g_listeSignal.wait(lock, [] { return g_listeGehalten.load(); });
    lock.unlock();
    std::terminate(); // what an error nobody handles ends in
}

} // namespace

// Each way of the save: the process ends with exit status 1, the save runs once at most, and the
// last line says the session was saved where it was; where it was not (the save fails or throws, a
// second error comes inside it, the writes cannot be given up, it waits for a lock that the failing
// code holds: the deadline), that it was not, in the save's own words where it gave them.
TEST(LaufzeitFehler, SavesOnceAndEndsTheProcessAndTheLastLineSaysWhetherTheSessionWasSaved)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Fall {
        const char* was;
        Sicherung sicherung;
        bool gesichert;    // the save wrote its line
        const char* zeile; // standard error's last line
    };
    const Fall faelle[] = {
        {"the save is done", Sicherung::Gelingt, true, kGesichert},
        {"the save fails", Sicherung::Scheitert, true, "not saved: the file is in use"},
        {"the save throws", Sicherung::Wirft, true, kNichtGesichert},
        {"a second run-time error in the save", Sicherung::ZweiterFehler, true, kNichtGesichert},
        {"the writes cannot be given up", Sicherung::NichtAufgegeben, false, kNichtGesichert},
        {"the save waits for the failing code's lock", Sicherung::Haengt, false, kNichtGesichert},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const std::string file = datei(std::to_string(static_cast<int>(f.sicherung)) + ".txt");
        std::remove(file.c_str());
        EXPECT_EXIT(fehlerNachInstallieren(file, f.sicherung), ::testing::ExitedWithCode(EXIT_FAILURE),
                    letzteZeile(f.zeile));
        EXPECT_EQ(readFile(file), f.gesichert ? "gesichert\n" : "");
        std::remove(file.c_str());
    }
}

// One deadline from the error on, for the writers' lock wait and the margin: not set anew for giving
// up the writes or for the save.
TEST(LaufzeitFehler, TheDeadlineIsSetOnceAtTheError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fristBeobachten(), ::testing::ExitedWithCode(EXIT_FAILURE),
                ::testing::HasSubstr("the deadline was set once, for the wait and the margin\n"));
}

// The deadline's line follows the settings file: it comes while the save has the new content written
// but not in place (the file as it was: not saved), and right after the save has put it in place
// (saved), by a rename or, where the file has a second name, written into the file itself.
TEST(LaufzeitFehler, TheDeadlinesLineSaysWhatTheSettingsFileHolds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Fall {
        const char* was;
        targetfiles::Step halt;
        bool zweiterName;
        const char* inhalt;
        const char* zeile;
    };
    const Fall faelle[] = {
        {"the new content written, not in place", targetfiles::Step::ContentPart, false, "[Config]\nTooltip=T\n",
         kNichtGesichert},
        {"the new content renamed into place", targetfiles::Step::Placed, false, "[Config]\nTooltip=F\n", kGesichert},
        {"the new content written in place", targetfiles::Step::Placed, true, "[Config]\nTooltip=F\n", kGesichert},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const std::string file = datei("morvaskel.ini");
        writeFile(file, "[Config]\nTooltip=T\n");
        if (f.zweiterName)
            (void)::link(file.c_str(), (file + ".2").c_str());
        EXPECT_EXIT(fristKommtBeimSchritt(file, f.halt), ::testing::ExitedWithCode(EXIT_FAILURE),
                    letzteZeile(f.zeile));
        EXPECT_EQ(readFile(file), f.inhalt);
        std::remove(file.c_str());
        std::remove((file + ".2").c_str());
    }
}

// The list of writes under way held at the error (another thread puts its write on it, or the error
// comes inside that section): the writes cannot be given up, and the process ends at once saying the
// session was not saved; it waits neither for the list nor for the deadline.
TEST(LaufzeitFehler, AHeldListOfWritesEndsTheProcessAtOnceWithoutTheSave)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool andererFaden : {true, false}) {
        SCOPED_TRACE(andererFaden ? "held by another thread" : "held by the failing thread");
        const std::string file = datei("liste.txt");
        std::remove(file.c_str());
        EXPECT_EXIT(fehlerBeiGehaltenerListe(file, andererFaden), ::testing::ExitedWithCode(EXIT_FAILURE),
                    ::testing::AllOf(letzteZeile(kNichtGesichert), ::testing::Not(::testing::HasSubstr(kFristAbgelaufen))));
        EXPECT_EQ(readFile(file), "");
        std::remove(file.c_str());
        std::remove((file + ".ziel").c_str());
    }
}
