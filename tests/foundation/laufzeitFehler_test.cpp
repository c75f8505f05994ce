// After a run-time error the settings are saved once and the process ends at once, within one
// deadline set at the error, whatever a thread waits for; its last line on standard error says what
// the settings file holds: that the session was saved, that it was not, or that it cannot be known.
#include "foundation/laufzeitFehler.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/openWrites.h"
#include "platform/targetfiles/stepHook.h"
#include "tempDir.h"
#include "tests/common/eventWait.h"
#include "tests/common/killableWait.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char kNichtGesichert[] = "the session was not saved";
const char kGesichert[] = "the session was saved";
const char kUngewiss[] = "it cannot be known whether the session was saved";
const char kTeilweise[] = "the settings file may hold part of each content; the old content is kept in ";

// A margin no load reaches, beyond the guard of a hang: the end never waits for it where the process
// can end at once.
constexpr std::chrono::seconds kLangerSpielraum = 2 * kEventWait;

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
    s.ungewiss = [] { return std::string(kUngewiss); };
    s.teilweise = [](const std::string& kopie) { return kTeilweise + kopie; };
    return s;
}

// The guard of a child whose end the test waits for: where the process has not ended by itself
// after kEventWait (a hang), it ends it with exit status 3 and says so. Where the process ends by
// itself, it decides nothing.
void haengerWache()
{
    std::thread([] {
        std::this_thread::sleep_for(kEventWait);
        static const char text[] = "the guard ended a hang\n";
        (void)!::write(STDERR_FILENO, text, sizeof text - 1);
        ::_exit(3);
    }).detach();
}

[[noreturn]] void fuerImmer()
{
    for (;;)
        ::pause();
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
    haengerWache();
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
    const LaufzeitFehlerHandler handler(zeilen(std::move(s)));
    g_gehalten.lock(); // the failing code's section
    std::terminate();  // what an error nobody handles ends in
}

// A child of a fork (without exec) that ends by a run-time error, or by the end of the handler's
// object, and then a run-time error of the process itself, whose save waits for the lock the failing
// code holds: only the deadline ends it. Says on standard error how the child ended and whether it
// saved.
enum class KindEndet { Laufzeitfehler, HandlerEndet };
void fehlerNachGabelung(const std::string& file, KindEndet wie)
{
    SetFileLockWait(std::chrono::milliseconds(100));
    setLaufzeitFehlerSpielraum(std::chrono::milliseconds(100));
    haengerWache();
    LaufzeitFehlerSicherung s;
    s.aufgeben = [] { return true; };
    s.sichern = [file] {
        std::ofstream(file, std::ios::app) << "gesichert\n";
        g_gehalten.lock(); // held by the failing code for good
        return std::string();
    };
    std::optional<LaufzeitFehlerHandler> handler(std::in_place, zeilen(std::move(s)));
    const pid_t kind = ::fork();
    if (kind == 0) {
        if (wie == KindEndet::HandlerEndet) {
            handler.reset();
            ::_exit(0);
        }
        std::terminate(); // what an error nobody handles ends in
    }
    int status = 0;
    if (kind < 0 || ::waitpid(kind, &status, 0) != kind)
        fuerImmer();
    std::fprintf(stderr, "the child ended with exit status %d, %s\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                 readFile(file).empty() ? "unsaved" : "saved");
    g_gehalten.lock(); // the failing code's section
    std::terminate();
}

// Says on standard error whether the deadline lies at the error plus the lock wait and the margin,
// as the error is handled (its lines are asked for), and stays there while the writes are given up
// and the session is saved.
constexpr std::chrono::milliseconds kWartezeit{100};
void fristBeobachten()
{
    SetFileLockWait(kWartezeit);
    setLaufzeitFehlerSpielraum(kLangerSpielraum);
    static std::chrono::steady_clock::time_point vorDemFehler;
    static std::chrono::steady_clock::time_point nachDemFehler;
    static std::chrono::steady_clock::time_point fristBeimFehler;
    static std::chrono::steady_clock::time_point fristBeimAufgeben;
    static std::atomic<bool> fehler{false};
    LaufzeitFehlerSicherung s = zeilen({});
    s.nichtGesichert = [] {
        if (fehler.load()) {
            fristBeimFehler = laufzeitFehlerFrist();
            nachDemFehler = std::chrono::steady_clock::now();
        }
        return std::string(kNichtGesichert);
    };
    s.aufgeben = [] {
        fristBeimAufgeben = laufzeitFehlerFrist();
        return true;
    };
    s.sichern = [] {
        const auto fristBeimSichern = laufzeitFehlerFrist();
        // The error came between the two readings of the clock.
        const bool abDemFehler = fristBeimFehler >= vorDemFehler + kWartezeit + kLangerSpielraum &&
                                 fristBeimFehler <= nachDemFehler + kWartezeit + kLangerSpielraum;
        const bool bleibt = fristBeimAufgeben == fristBeimFehler && fristBeimSichern == fristBeimFehler;
        std::fprintf(stderr, abDemFehler && bleibt ? "the deadline was set once, for the wait and the margin\n"
                                                   : "the deadline was set anew or for another time\n");
        return std::string();
    };
    const LaufzeitFehlerHandler handler(std::move(s));
    vorDemFehler = std::chrono::steady_clock::now();
    fehler = true;
    std::terminate();
}

// The save held for good at a step (until the guard): the deadline ends the process there. Where
// `scheitern` is set, the placing step fails instead (the file is moved away from its name as the
// step begins, as a third program would) and the save is held at the next step after it.
std::atomic<targetfiles::Step> g_halt{targetfiles::Step::Placed};
std::atomic<bool> g_scheitern{false};
std::atomic<bool> g_gescheitert{false};
std::string g_ziel;
void haltBeimSchritt(targetfiles::Step step)
{
    // Held there, the deadline comes: where the save got to decides the line, not how fast it got there.
    if (g_gescheitert.load()) {
        laufzeitFehlerFristJetzt();
        fuerImmer();
    }
    if (step != g_halt.load())
        return;
    if (!g_scheitern.load()) {
        laufzeitFehlerFristJetzt();
        fuerImmer();
    }
    (void)::rename(g_ziel.c_str(), (g_ziel + ".weg").c_str());
    g_gescheitert = true;
}

// The run-time error whose save (`schreibe`, true where written) is held for good at `halt` (or,
// where `scheitern` is set, made to fail there), the deadline brought forward by the hold.
void fristKommtBeim(const std::string& file, targetfiles::Step halt, bool scheitern, std::function<bool()> schreibe)
{
    SetFileLockWait(std::chrono::milliseconds(100));
    setLaufzeitFehlerSpielraum(kLangerSpielraum); // the hold brings it forward
    haengerWache();
    g_halt = halt;
    g_scheitern = scheitern;
    g_ziel = file;
    LaufzeitFehlerSicherung s;
    s.aufgeben = [] { return true; };
    s.sichern = [schreibe = std::move(schreibe)] {
        targetfiles::setStepHook(&haltBeimSchritt);
        return schreibe() ? std::string() : std::string("failed");
    };
    const LaufzeitFehlerHandler handler(zeilen(std::move(s)));
    std::terminate();
}

void fristKommtBeimSchritt(const std::string& file, targetfiles::Step halt, bool scheitern)
{
    fristKommtBeim(file, halt, scheitern, [file] { return writeWholeFile(file, std::string("[Config]\nTooltip=F\n")); });
}

// The save writes a file of two names in place, in two parts (as a write that the end stops between
// them), held for good at `halt` (the first part written, or, where `scheitern` is set, after the
// file was moved away from its name as its new content was synced: the old content is put back).
const char kAltAnDerStelle[] = "[Config]\nSprache=eng\nGradient=020\nTooltip=T\nEndeNachfrage=F\n";
const char kNeuKopf[] = "[Config]\nTooltip=F\n";
const char kNeuRest[] = "Sprache=eng\nGradient=030\nEndeNachfrage=T\n";
void fristBeimSchreibenAnDerStelle(const std::string& file, targetfiles::Step halt, bool scheitern)
{
    fristKommtBeim(file, halt, scheitern, [file] {
        return writeWholeFile(file, {{kNeuKopf, sizeof kNeuKopf - 1}, {kNeuRest, sizeof kNeuRest - 1}});
    });
}

// What the save, or the thread that does not fail, waits for when the deadline comes.
enum class Warten {
    SicherungKillbar,   // the save, in a wait only the process's end ends
    SicherungRohr,      // the save, reading a pipe nobody writes
    HauptfadenKillbar,  // the error on another thread, whose save waits for a lock of the main
                        // thread, which sits in a wait only the process's end ends
};

void fristBeimWarten(Warten wie)
{
    SetFileLockWait(std::chrono::milliseconds(100));
    setLaufzeitFehlerSpielraum(std::chrono::milliseconds(100));
    haengerWache();
    LaufzeitFehlerSicherung s;
    s.aufgeben = [] { return true; };
    s.sichern = [wie] {
        if (wie == Warten::SicherungKillbar)
            killableWait();
        if (wie == Warten::SicherungRohr) {
            int rohr[2];
            char c = 0;
            if (::pipe2(rohr, O_CLOEXEC) == 0)
                (void)!::read(rohr[0], &c, 1);
        }
        if (wie == Warten::HauptfadenKillbar)
            g_gehalten.lock();
        std::fprintf(stderr, "the save went on\n");
        return std::string();
    };
    const LaufzeitFehlerHandler handler(zeilen(std::move(s)));
    if (wie != Warten::HauptfadenKillbar)
        std::terminate();
    // The error comes once the main thread waits.
    g_gehalten.lock();
    int gesagt[2];
    if (::pipe2(gesagt, O_CLOEXEC) != 0)
        return;
    std::thread([lesen = gesagt[0]] {
        char c = 0;
        (void)!::read(lesen, &c, 1);
        std::terminate();
    }).detach();
    killableWait(gesagt[1]);
    fuerImmer();
}

// The list of writes under way held for good: another thread's write is being put on it (the hook
// holds it there), or the error comes inside that section on the failing thread itself. The
// deadline lies beyond the guard: neither decides where the process ends at once.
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
    fuerImmer();
}
void fehlerInDerListe(targetfiles::Step step)
{
    if (step == targetfiles::Step::Listing)
        std::terminate();
}

void fehlerBeiGehaltenerListe(const std::string& file, bool andererFaden)
{
    SetFileLockWait(std::chrono::milliseconds(100));
    setLaufzeitFehlerSpielraum(kLangerSpielraum);
    haengerWache();
    LaufzeitFehlerSicherung s;
    s.aufgeben = [] { return targetfiles::abandonOpenWrites() >= 0; };
    s.sichern = [file] {
        std::ofstream(file, std::ios::app) << "gesichert\n";
        return std::string();
    };
    const LaufzeitFehlerHandler handler(zeilen(std::move(s)));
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

// A child of a fork takes no part of the deadline: its run-time error ends it at once, unsaved (it
// has no deadline's thread), and the end of the handler's object in it ends it without a wait; after
// either, the process's own run-time error still ends at its deadline, with its line.
TEST(LaufzeitFehler, AChildOfAForkTakesNoPartOfTheDeadline)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Fall {
        const char* was;
        KindEndet wie;
        const char* kind; // what the process says of the child's end
    };
    const Fall faelle[] = {
        {"the child's run-time error", KindEndet::Laufzeitfehler, "the child ended with exit status 1, unsaved\n"},
        {"the handler's end in the child", KindEndet::HandlerEndet, "the child ended with exit status 0, unsaved\n"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        const std::string file = datei("gabelung.txt");
        std::remove(file.c_str());
        EXPECT_EXIT(fehlerNachGabelung(file, f.wie), ::testing::ExitedWithCode(EXIT_FAILURE),
                    ::testing::AllOf(::testing::HasSubstr(f.kind), letzteZeile(kNichtGesichert)));
        EXPECT_EQ(readFile(file), "gesichert\n"); // the process's own save, which its deadline ended
        std::remove(file.c_str());
    }
}

// The deadline's line follows the settings file. It ends the process wherever the save is held, also
// inside the step that puts the file in place, and its line says: with the new content written but
// not in place (the file as it was), or after a placing step that failed, that the session was not
// saved; during the placing step (a rename, or the moment a write in place keeps its new content,
// where the file has a second name), that it cannot be known; right after it, that it was saved.
TEST(LaufzeitFehler, TheDeadlinesLineSaysWhatTheSettingsFileHolds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string alt = "[Config]\nTooltip=T\n";
    const std::string neu = "[Config]\nTooltip=F\n";
    struct Fall {
        const char* was;
        targetfiles::Step halt;
        bool zweiterName;
        bool scheitern;
        const std::string& inhalt;
        const char* zeile;
    };
    const Fall faelle[] = {
        {"the new content written, not in place", targetfiles::Step::ContentPart, false, false, alt, kNichtGesichert},
        {"the rename under way", targetfiles::Step::Placing, false, false, alt, kUngewiss},
        {"the write in place keeping its new content", targetfiles::Step::Placing, true, false, neu, kUngewiss},
        {"the new content renamed into place", targetfiles::Step::Placed, false, false, neu, kGesichert},
        {"the new content written in place", targetfiles::Step::Placed, true, false, neu, kGesichert},
        {"the placing step failed", targetfiles::Step::Placing, false, true, alt, kNichtGesichert},
    };
    const std::string ordner = datei("schritte/");
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directory(ordner);
        const std::string file = ordner + "morvaskel.ini";
        writeFile(file, alt);
        if (f.zweiterName)
            (void)::link(file.c_str(), (file + ".2").c_str());
        EXPECT_EXIT(fristKommtBeimSchritt(file, f.halt, f.scheitern), ::testing::ExitedWithCode(EXIT_FAILURE),
                    letzteZeile(f.zeile));
        // A failed step left the file where the third program moved it.
        EXPECT_EQ(readFile(f.scheitern ? file + ".weg" : file), f.inhalt);
    }
    std::filesystem::remove_all(ordner);
}

// The deadline while a save writes a file of two names in place (its old content kept in a named
// copy before the first byte is written): where it comes after the first part is written, the last
// line says the file may hold part of each content and names the copy, which stays and holds the old
// content whole. The file then holds the new content's first part and the old content after it, and
// the next start reads it as any settings file: a key the new part holds as the save left it, one
// only the old part holds in that section as before, any other with its default (the piece of an
// old line where the two meet is no key). Where the write fails after writing and the old content is
// put back, the line says again that the session was not saved, and no copy is left.
TEST(LaufzeitFehler, TheDeadlineDuringASaveInPlaceNamesTheCopyThatKeepsTheOldContent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string ordner = datei("anDerStelle/");
    const std::string file = ordner + "morvaskel.ini";
    const std::string kopie = ordner + "morvaskel.ini.old";
    const std::string alt = kAltAnDerStelle;
    const auto anfangen = [&] {
        std::filesystem::remove_all(ordner);
        std::filesystem::create_directory(ordner);
        writeFile(file, alt);
        ASSERT_EQ(::link(file.c_str(), (file + ".2").c_str()), 0);
    };
    {
        SCOPED_TRACE("the first part written");
        anfangen();
        EXPECT_EXIT(fristBeimSchreibenAnDerStelle(file, targetfiles::Step::ContentPart, false),
                    ::testing::ExitedWithCode(EXIT_FAILURE), letzteZeile(kTeilweise + kopie));
        EXPECT_EQ(readFile(kopie), alt);
        const std::string kopf = kNeuKopf;
        EXPECT_EQ(readFile(file), kopf + alt.substr(kopf.size()));
        // The next start: the shell's section read from the file as it is.
        state.gcUserPfad = ordner;
        Ansicht ansicht;
        EXPECT_FALSE(konfigLaden(file, "ger", ansicht)); // no place stored: the default
        EXPECT_FALSE(state.glTooltip);                   // the new part's
        EXPECT_EQ(state.gnGradient, 20);                 // the old part's (the save wrote 030)
        EXPECT_FALSE(state.glEndeNachfrage);             // the old part's (the save wrote T)
        EXPECT_EQ(state.gcSprache, "ger");               // in neither part: the default
    }
    {
        SCOPED_TRACE("the write failed after writing: the old content put back");
        anfangen();
        EXPECT_EXIT(fristBeimSchreibenAnDerStelle(file, targetfiles::Step::ContentSynced, true),
                    ::testing::ExitedWithCode(EXIT_FAILURE), letzteZeile(kNichtGesichert));
        EXPECT_EQ(readFile(file + ".weg"), alt);
        EXPECT_FALSE(std::filesystem::exists(kopie));
    }
    std::filesystem::remove_all(ordner);
}

// The deadline ends the process whatever its threads wait for, also a wait that only the process's
// end ends (as a hung network file system's): the save's own, and the main thread's while the error
// comes on another thread. The save goes no further, and the last line says it was not done.
TEST(LaufzeitFehler, TheDeadlineEndsTheProcessWhateverAThreadWaitsFor)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::pair<const char*, Warten> faelle[] = {
        {"the save in a killable wait", Warten::SicherungKillbar},
        {"the save reading a pipe nobody writes", Warten::SicherungRohr},
        {"the main thread in a killable wait", Warten::HauptfadenKillbar},
    };
    for (const auto& [was, wie] : faelle) {
        SCOPED_TRACE(was);
        EXPECT_EXIT(fristBeimWarten(wie), ::testing::ExitedWithCode(EXIT_FAILURE),
                    ::testing::AllOf(letzteZeile(kNichtGesichert), ::testing::Not(::testing::HasSubstr("the save went on")),
                                     ::testing::Not(::testing::HasSubstr("the killable wait ended"))));
    }
}

// The list of writes under way held at the error (another thread puts its write on it, or the error
// comes inside that section): the writes cannot be given up, and the process ends at once saying the
// session was not saved, while the list is still held; it waits neither for the list nor for the
// deadline (which lies beyond the guard).
TEST(LaufzeitFehler, AHeldListOfWritesEndsTheProcessAtOnceWithoutTheSave)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool andererFaden : {true, false}) {
        SCOPED_TRACE(andererFaden ? "held by another thread" : "held by the failing thread");
        const std::string file = datei("liste.txt");
        std::remove(file.c_str());
        EXPECT_EXIT(fehlerBeiGehaltenerListe(file, andererFaden), ::testing::ExitedWithCode(EXIT_FAILURE),
                    letzteZeile(kNichtGesichert));
        EXPECT_EQ(readFile(file), "");
        std::remove(file.c_str());
        std::remove((file + ".ziel").c_str());
    }
}
