// Data folders and first-run set-up: installation kinds, the copy rule, the settings-file version
// and the one error box of a failed start.
#include "foundation/getPfade.h"
#include "foundation/iniFunc.h"
#include "foundation/programState.h"
#include "platform/gui/messageBox.h"
#include "platform/sys/files.h"
#include "tempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Gives the file this access and modification time alike, so the copy rule sees `t` as its date.
void setMTime(const std::string& path, std::time_t t)
{
    struct utimbuf ut {t, t};
    ::utime(path.c_str(), &ut);
}

// Reads the modification time back in whole seconds, the unit that the values from `at` are
// compared in.
std::time_t mtimeOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtime;
}

// A local time on a given day.
std::time_t at(int year, int month, int day, int hour)
{
    std::tm tm {};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    // -1 lets mktime decide for itself whether daylight saving applies on that day, so the hour
    // given is local wall-clock time in summer and winter alike.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Builds a program folder with ProgData (two help files and a language file) and UserData (two
// sample grids), plus an empty appdata folder; drive types and message boxes go through the probes
// set here instead of the system.
class GetPfadeTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Clears `state` first, so that paths from an earlier test cannot leak into this one.
        resetProgramState();
        prog = dir.path() + "prog/";
        std::filesystem::create_directories(prog + "ProgData");
        std::filesystem::create_directories(prog + "UserData");
        writeFile(prog + "ProgData/morvaskel_d.html", "<html>d</html>");
        writeFile(prog + "ProgData/morvaskel_e.html", "<html>e</html>");
        writeFile(prog + "ProgData/mvk_eng.lng", "[LANGUAGE]\n");
        writeFile(prog + "UserData/b.gsb", "bin");
        writeFile(prog + "UserData/a.gsa", "ascii");
        std::filesystem::create_directories(dir.path() + "appdata");
        env.cProgOrdner = prog;
        env.cAppData = dir.path() + "appdata";
        env.cUserName = "anna";
        env.cFesterOrdner = dir.path() + "fixed/";
        // Any path starting with `prog` (rfind at 0 is a prefix test) reports `progDrive`, which
        // tests set before calling getPfade; every other path reports a fixed drive.
        SetDriveTypeProbe([this](const std::string& p) { return p.rfind(prog, 0) == 0 ? progDrive : DRIVE_FIXED; });
        // Records each request and answers IDOK, so no window opens and tests can count the boxes
        // and read their text.
        SetMessageBoxDriver([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Empty functions put the default probe and driver back, so later tests do not call
        // lambdas that hold this fixture's `this`.
        SetDriveTypeProbe({});
        SetMessageBoxDriver({});
        resetProgramState();
    }

    // The one box a failed start shows.
    void expectOneBox(const std::string& text)
    {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].kind, MessageBoxRequest::Kind::Info);
        EXPECT_EQ(boxes[0].owner, nullptr);
        EXPECT_EQ(boxes[0].title, "Morvaskel");
        EXPECT_EQ(boxes[0].text, text);
    }

    TempDir dir;
    std::string prog;
    PfadeUmgebung env;
    UINT progDrive = DRIVE_FIXED;
    std::vector<MessageBoxRequest> boxes;
};

} // namespace

TEST_F(GetPfadeTest, LocalInstallationMakesTheUserFolderCopiesAndCreatesTheSettingsFile)
{
    ASSERT_TRUE(getPfade(env));
    const std::string user = dir.path() + "appdata/morvaskel/";
    EXPECT_FALSE(state.glNetzwerk);
    EXPECT_EQ(state.gcProgPfad, prog + "ProgData/");
    EXPECT_EQ(state.gcUserPfad, user);
    EXPECT_EQ(state.gcIniPfad, user);
    EXPECT_EQ(readFile(user + "morvaskel_d.html"), "<html>d</html>");
    EXPECT_TRUE(PathIsFile(user + "morvaskel_e.html"));
    EXPECT_FALSE(PathIsFile(user + "mvk_eng.lng"));
    EXPECT_EQ(readFile(user + "UserData/a.gsa"), "ascii");
    EXPECT_EQ(readFile(user + "UserData/b.gsb"), "bin");
    EXPECT_EQ(readFile(user + "morvaskel.ini"),
              "[Copyright]\nCopyright=Copyright (c) Morvaskel developers\nVersion=Morvaskel 7.01\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GetPfadeTest, NetworkInstallationKeepsTwoSettingsFiles)
{
    // A remote program drive makes this the network kind, with a shared settings file in ProgData
    // and one of the user's own in appdata.
    progDrive = DRIVE_REMOTE;
    ASSERT_TRUE(getPfade(env));
    EXPECT_TRUE(state.glNetzwerk);
    EXPECT_EQ(state.gcIniPfad, prog + "ProgData/");
    EXPECT_EQ(state.gcUserPfad, dir.path() + "appdata/morvaskel/");
    EXPECT_TRUE(PathIsFile(prog + "ProgData/morvaskel.ini"));
    EXPECT_TRUE(PathIsFile(state.gcUserPfad + "morvaskel.ini"));
}

TEST_F(GetPfadeTest, NetworkInstallationWithoutAppDataUsesAFolderPerUser)
{
    progDrive = DRIVE_REMOTE;
    // With no appdata folder, the user folder falls back to prog/user/<cUserName>/.
    env.cAppData.clear();
    ASSERT_TRUE(getPfade(env));
    EXPECT_EQ(state.gcUserPfad, prog + "user/anna/");
    EXPECT_TRUE(PathIsFile(prog + "user/anna/UserData/a.gsa"));
}

TEST_F(GetPfadeTest, FixedFolderInstallationCopiesNothing)
{
    // An empty morvaskel.aef beside the program selects the fixed-folder kind, which uses
    // cFesterOrdner for all three paths and copies nothing there.
    writeFile(prog + "morvaskel.aef", "");
    std::filesystem::create_directories(env.cFesterOrdner);
    ASSERT_TRUE(getPfade(env));
    EXPECT_EQ(state.gcProgPfad, env.cFesterOrdner);
    EXPECT_EQ(state.gcIniPfad, env.cFesterOrdner);
    EXPECT_EQ(state.gcUserPfad, env.cFesterOrdner);
    EXPECT_TRUE(PathIsFile(env.cFesterOrdner + "morvaskel.ini"));
    EXPECT_FALSE(PathIsFile(env.cFesterOrdner + "morvaskel_d.html"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "appdata/morvaskel"));
}

TEST_F(GetPfadeTest, FailuresShowOneBoxWithTheFirstError)
{
    // Each case arranges one fault and builds the expected box text from the fixture's paths.
    struct Case {
        const char* name;
        std::function<void(GetPfadeTest&)> arrange;
        std::function<std::string(GetPfadeTest&)> text;
    };
    const std::vector<Case> cases = {
        {"unknown drive", [](GetPfadeTest& t) { t.progDrive = DRIVE_UNKNOWN; },
         [](GetPfadeTest& t) { return "Error on access to directory\n" + t.prog; }},
        {"no root", [](GetPfadeTest& t) { t.progDrive = DRIVE_NO_ROOT_DIR; },
         [](GetPfadeTest& t) { return "Error on access to directory\n" + t.prog; }},
        {"no user folder", [](GetPfadeTest& t) { t.env.cAppData.clear(); },
         [](GetPfadeTest&) { return std::string("Error on create the programs data directory"); }},
        {"no help files",
         [](GetPfadeTest& t) {
             std::filesystem::remove(t.prog + "ProgData/morvaskel_d.html");
             std::filesystem::remove(t.prog + "ProgData/morvaskel_e.html");
         },
         [](GetPfadeTest& t) { return "Error on copy files to\n" + t.dir.path() + "appdata/morvaskel/"; }},
        {"no sample grids",
         [](GetPfadeTest& t) {
             std::filesystem::remove(t.prog + "UserData/a.gsa");
             std::filesystem::remove(t.prog + "UserData/b.gsb");
         },
         [](GetPfadeTest& t) { return "Error on copy files to\n" + t.dir.path() + "appdata/morvaskel/UserData/"; }},
        {"second sample cannot be copied",
         [](GetPfadeTest& t) {
             // A directory named b.gsb in the target makes only the second sample fail to copy, so
             // a copy that is partly done still fails.
             std::filesystem::create_directories(t.dir.path() + "appdata/morvaskel/UserData/b.gsb");
         },
         [](GetPfadeTest& t) { return "Error on copy files to\n" + t.dir.path() + "appdata/morvaskel/UserData/"; }},
        {"settings file cannot be made",
         [](GetPfadeTest& t) {
             writeFile(t.prog + "morvaskel.aef", "");
             // The fixed folder points at a folder that is never created, so the settings file
             // cannot be made there.
             t.env.cFesterOrdner = t.dir.path() + "missing/";
         },
         [](GetPfadeTest& t) { return "Error on create INI-file\n" + t.dir.path() + "missing/morvaskel.ini"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TEST_F runs SetUp once per test, so each case resets by hand; progDrive and boxes are
        // cleared too, because SetUp does not reset them.
        TearDown();
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        progDrive = DRIVE_FIXED;
        boxes.clear();
        SetUp();
        c.arrange(*this);
        EXPECT_FALSE(getPfade(env));
        expectOneBox(c.text(*this));
    }
}

TEST_F(GetPfadeTest, SettingsFileVersion)
{
    // stored is the Version written before the call; erased says whether the file's other sections
    // are expected to be gone afterwards.
    struct Case {
        const char* stored; // nullptr: no Version key
        bool erased;
        const char* versionAfter;
    };
    // An older major version (6.50) or a missing Version erases the file and writes 7.01; an older
    // minor (7.00) keeps Config and only raises the version; a newer one (7.02) is left as it is.
    const Case cases[] = {
        {"Morvaskel 6.50", true, "Morvaskel 7.01"},
        {"Morvaskel 7.00", false, "Morvaskel 7.01"},
        {"Morvaskel 7.02", false, "Morvaskel 7.02"},
        {nullptr, true, "Morvaskel 7.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "no version");
        const std::string ini = dir.path() + "appdata/morvaskel/morvaskel.ini";
        // Every case writes the settings file anew at the same path, so no case depends on what an
        // earlier one left behind.
        std::filesystem::create_directories(dir.path() + "appdata/morvaskel");
        writeFile(ini, std::string("[Copyright]\n") + (c.stored ? std::string("Version=") + c.stored + "\n" : "") +
                           "\n[Config]\nSprache=ger\n");
        ASSERT_TRUE(getPfade(env));
        EXPECT_EQ(getIniString("Config", "Sprache", ini), c.erased ? "" : "ger");
        EXPECT_EQ(getIniString("Copyright", "Version", ini), c.versionAfter);
    }
}

TEST_F(GetPfadeTest, FixedFolderMajorVersionOnlyRewritesTheVersion)
{
    writeFile(prog + "morvaskel.aef", "");
    std::filesystem::create_directories(env.cFesterOrdner);
    writeFile(env.cFesterOrdner + "morvaskel.ini", "[Copyright]\nVersion=Morvaskel 6.50\n\n[Config]\nSprache=ger\n");
    ASSERT_TRUE(getPfade(env));
    // The whole file is compared byte for byte: in the fixed-folder kind even an older major
    // version only changes the Version line, and Config stays.
    EXPECT_EQ(readFile(env.cFesterOrdner + "morvaskel.ini"),
              "[Copyright]\nVersion=Morvaskel 7.01\n\n[Config]\nSprache=ger\n");
}

TEST_F(GetPfadeTest, NetworkUserFileIsOnlyCheckedThroughTheSharedFile)
{
    progDrive = DRIVE_REMOTE;
    // The shared file is already current, so the user's older file (6.50) is neither erased nor
    // raised.
    writeFile(prog + "ProgData/morvaskel.ini", "[Copyright]\nVersion=Morvaskel 7.01\n");
    const std::string user = dir.path() + "appdata/morvaskel/morvaskel.ini";
    std::filesystem::create_directories(dir.path() + "appdata/morvaskel");
    writeFile(user, "[Copyright]\nVersion=Morvaskel 6.50\n\n[Config]\nSprache=ger\n");
    ASSERT_TRUE(getPfade(env));
    EXPECT_EQ(getIniString("Config", "Sprache", user), "ger");
    EXPECT_EQ(getIniString("Copyright", "Version", user), "Morvaskel 6.50");
}

TEST_F(GetPfadeTest, CopyRuleComparesDaysAndKeepsTheSourceTime)
{
    TempDir target;
    const std::string src = prog + "ProgData/";
    writeFile(src + "morvaskel_d.html", "new");
    writeFile(src + "morvaskel_e.html", "new");
    // Sources dated noon on one day; each target's date below picks one branch of the rule.
    setMTime(src + "morvaskel_d.html", at(2026, 5, 10, 12));
    setMTime(src + "morvaskel_e.html", at(2026, 5, 10, 12));
    // d: target from an earlier day is replaced; e: same day, earlier hour stays.
    writeFile(target / "morvaskel_d.html", "old");
    writeFile(target / "morvaskel_e.html", "old");
    setMTime(target / "morvaskel_d.html", at(2026, 5, 9, 23));
    setMTime(target / "morvaskel_e.html", at(2026, 5, 10, 1));
    // The `?` pattern matches one character, so both help files go through a single call.
    ASSERT_TRUE(kopiereDateien({src + "morvaskel_?.html"}, target.path()));
    EXPECT_EQ(readFile(target / "morvaskel_d.html"), "new");
    // The replaced file takes the source's time rather than the time of the copy.
    EXPECT_EQ(mtimeOf(target / "morvaskel_d.html"), at(2026, 5, 10, 12));
    EXPECT_EQ(readFile(target / "morvaskel_e.html"), "old");

    // A later target stays.
    setMTime(target / "morvaskel_d.html", at(2026, 6, 1, 8));
    writeFile(target / "morvaskel_d.html", "mine");
    ASSERT_TRUE(kopiereDateien({src + "morvaskel_?.html"}, target.path()));
    EXPECT_EQ(readFile(target / "morvaskel_d.html"), "mine");

    // A pattern that matches no file makes the copy fail.
    EXPECT_FALSE(kopiereDateien({src + "*.none"}, target.path()));
}
