// After a run-time error the settings are saved once and the process ends at once; where the save
// cannot be done or cannot end, one line on standard error says the session was not saved.
#include "foundation/laufzeitFehler.h"
#include "platform/sys/files.h"
#include "tempDir.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {

const char kNichtGesichert[] = "the session was not saved";

// The failing code's lock, which it still holds when the error ends it (not unwound).
std::mutex g_gehalten;

enum class Sicherung {
    Gelingt,        // the save is done
    Wirft,          // the save throws
    ZweiterFehler,  // a second run-time error inside the save
    NichtAufgegeben, // the writes under way cannot be given up
    Haengt,         // the save waits for the lock the failing code holds
};

struct Fall {
    const char* was;
    Sicherung sicherung;
    bool gesichert;       // the save wrote its line
    bool nichtGesichert;  // standard error says the session was not saved
};

void fehlerNachInstallieren(const std::string& file, Sicherung art)
{
    SetFileLockWait(std::chrono::milliseconds(100));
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
    };
    s.nichtGesichert = [] { return std::string(kNichtGesichert); };
    installLaufzeitFehlerHandler(std::move(s));
    g_gehalten.lock(); // the failing code's section
    std::terminate();  // what an error nobody handles ends in
}

} // namespace

// Each way of the save: the process ends with exit status 1, the save runs once at most, and where
// it is not done (it throws, a second error comes inside it, the writes cannot be given up, it waits
// for a lock that the failing code holds: the guard), standard error says so.
TEST(LaufzeitFehler, SavesOnceAndEndsTheProcessAndSaysWhereTheSessionWasNotSaved)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Fall faelle[] = {
        {"the save is done", Sicherung::Gelingt, true, false},
        {"the save throws", Sicherung::Wirft, true, true},
        {"a second run-time error in the save", Sicherung::ZweiterFehler, true, true},
        {"the writes cannot be given up", Sicherung::NichtAufgegeben, false, true},
        {"the save waits for the failing code's lock", Sicherung::Haengt, false, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        // One name for the test and its child (which runs the test again up to the statement).
        const std::string file = ::testing::TempDir() + "mvk_laufzeitfehler_" +
                                 std::to_string(static_cast<int>(f.sicherung)) + ".txt";
        std::remove(file.c_str());
        // The guard's time (the lock wait and its margin) lies far below the death test's patience.
        const std::string zeile = std::string(kNichtGesichert) + "\n";
        if (f.nichtGesichert)
            EXPECT_EXIT(fehlerNachInstallieren(file, f.sicherung), ::testing::ExitedWithCode(EXIT_FAILURE),
                        ::testing::HasSubstr(zeile));
        else
            EXPECT_EXIT(fehlerNachInstallieren(file, f.sicherung), ::testing::ExitedWithCode(EXIT_FAILURE),
                        ::testing::Not(::testing::HasSubstr(kNichtGesichert)));
        EXPECT_EQ(readFile(file), f.gesichert ? "gesichert\n" : "");
        std::remove(file.c_str());
    }
}
