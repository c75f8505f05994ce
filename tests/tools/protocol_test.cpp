// The protocol file: erase at start, exact bytes of the entries, failures reported.
#include "foundation/fileFunc.h"
#include "foundation/iniFunc.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "tools/protocol.h"
#include "toolsTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

#include <filesystem>
#include <sys/stat.h>

namespace {

class ProtocolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        state.gcPfadProto = dir.path();
        state.gcUserPfad = dir.path();
    }
    void TearDown() override { resetProgramState(); }
    TempDir dir;
};

} // namespace

TEST_F(ProtocolTest, EntriesAppendWithCrLfAndFirstEntryTruncates)
{
    writeFile(Protokoll::pfad(), "left over from the last run");
    Protokoll p;
    p.loeschen();
    EXPECT_FALSE(fFileExists(Protokoll::pfad()));

    // The file reappears after the erase: the first entry empties it.
    writeFile(Protokoll::pfad(), "reappeared");
    ASSERT_TRUE(p.schreibe("T7 /a/b.gsb\r\n\r\n"));
    ASSERT_TRUE(p.schreibe(""));
    ASSERT_TRUE(p.schreibe("Result\r\nline 2\r\n"));
    EXPECT_EQ(readFile(Protokoll::pfad()), "T7 /a/b.gsb\r\n\r\n\r\n\r\nResult\r\nline 2\r\n\r\n");
}

TEST_F(ProtocolTest, LaterEntriesNeverCreateTheFileAgainAndFailuresAreReported)
{
    Protokoll p;
    ASSERT_TRUE(p.schreibe("one"));
    ::unlink(Protokoll::pfad().c_str());
    EXPECT_FALSE(p.schreibe("two"));
    EXPECT_FALSE(p.fehler().empty());
    EXPECT_FALSE(fFileExists(Protokoll::pfad()));

    // A changed folder: entries go there only when a protocol file already exists there.
    TempDir other;
    state.gcPfadProto = other.path();
    EXPECT_FALSE(p.schreibe("three"));
    writeFile(Protokoll::pfad(), "x");
    EXPECT_TRUE(p.schreibe("four"));
    EXPECT_EQ(readFile(Protokoll::pfad()), "xfour\r\n");
}

TEST_F(ProtocolTest, FirstEntryInUnwritableFolderFailsAndNextTriesToCreateAgain)
{
    state.gcPfadProto = dir / "missing/";
    Protokoll p;
    EXPECT_FALSE(p.schreibe("lost"));
    EXPECT_FALSE(p.erzeugt());
    ::mkdir((dir / "missing").c_str(), 0755);
    EXPECT_TRUE(p.schreibe("kept"));
    EXPECT_EQ(readFile(Protokoll::pfad()), "kept\r\n");
    EXPECT_EQ(Protokoll::fehlerText("Cannot write # now", "/p/protocol_mvk.log", "No space"),
              "Cannot write /p/protocol_mvk.log now:\r\nNo space");
}

TEST_F(ProtocolTest, FailedEntryIsShownWithWindowText23)
{
    state.gcPfadProto = dir / "missing/";
    Protokoll p;
    std::vector<std::string> texte(100, "-");
    texte[22] = "Protocol # not written";
    std::vector<std::string> shown;
    EXPECT_FALSE(schreibeProtoGemeldet(p, "x", texte, [&](const std::string& t) { shown.push_back(t); }));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Protocol " + Protokoll::pfad() + " not written:\r\nNo such file or directory");
    state.gcPfadProto = dir.path();
    EXPECT_TRUE(schreibeProtoGemeldet(p, "y", texte, [&](const std::string& t) { shown.push_back(t); }));
    EXPECT_EQ(shown.size(), 1u);
}

TEST_F(ProtocolTest, ViewerChain)
{
    std::vector<std::string> started;
    ProtokollAnzeige a;
    bool startOk = false;
    bool openOk = true;
    a.starte = [&](const std::string& program, const std::vector<std::string>& args) {
        std::string line = program;
        for (const auto& s : args)
            line += "|" + s;
        started.push_back(line);
        return startOk;
    };
    a.oeffne = [&](const std::string& file) {
        started.push_back("open|" + file);
        return openOk;
    };
    // No file yet: nothing is tried.
    EXPECT_FALSE(zeigeProtokoll(a));
    EXPECT_TRUE(started.empty());

    Protokoll p;
    ASSERT_TRUE(p.schreibe("x"));
    // No viewer setting and no window of the program: the desktop's default application.
    EXPECT_TRUE(zeigeProtokoll(a));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], "open|" + Protokoll::pfad());

    // A viewer with arguments: program, its arguments and the file as separate arguments; when it
    // cannot be started the desktop is tried next.
    started.clear();
    ASSERT_TRUE(writeIniString("Config", "TextEditor", "\"my viewer\" -n --x; rm", userIniFile()));
    openOk = false;
    EXPECT_FALSE(zeigeProtokoll(a));
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[0], "my viewer|-n|--x;|rm|" + Protokoll::pfad());
    startOk = true;
    started.clear();
    EXPECT_TRUE(zeigeProtokoll(a));
    EXPECT_EQ(started.size(), 1u);

    // A viewer chosen in the settings dialog whose path holds blanks is started as one program.
    const std::string folder = state.gcUserPfad + "My Tools";
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/view er";
    std::ofstream(program) << "#!/bin/sh\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    ASSERT_TRUE(writeIniString("Config", "TextEditor", program, userIniFile()));
    started.clear();
    EXPECT_TRUE(zeigeProtokoll(a));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], program + "|" + Protokoll::pfad());
}

// Viewer, the program's window, desktop: each way that is missing or fails hands on to the next,
// and the first that succeeds ends the chain.
TEST_F(ProtocolTest, EachWayThatFailsHandsOnToTheNext)
{
    enum Weg { Fehlt, Scheitert, Gelingt };
    struct Fall {
        Weg viewer, desktop, fenster;
        std::vector<std::string> versucht;
        bool ergebnis;
    };
    const Fall faelle[] = {
        {Gelingt, Gelingt, Gelingt, {"viewer"}, true},
        {Scheitert, Gelingt, Gelingt, {"viewer", "window"}, true},
        {Scheitert, Gelingt, Scheitert, {"viewer", "window", "desktop"}, true},
        {Scheitert, Scheitert, Scheitert, {"viewer", "window", "desktop"}, false},
        {Fehlt, Scheitert, Gelingt, {"window"}, true},
        {Fehlt, Gelingt, Fehlt, {"desktop"}, true},
        {Scheitert, Fehlt, Fehlt, {"viewer"}, false},
    };
    Protokoll p;
    ASSERT_TRUE(p.schreibe("x"));
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::PrintToString(f.versucht));
        ASSERT_TRUE(writeIniString("Config", "TextEditor", f.viewer == Fehlt ? "" : "viewer -r", userIniFile()));
        std::vector<std::string> versucht;
        ProtokollAnzeige a;
        a.starte = [&](const std::string& program, const std::vector<std::string>& args) {
            EXPECT_EQ(program, "viewer");
            EXPECT_EQ(args, (std::vector<std::string>{"-r", Protokoll::pfad()}));
            versucht.push_back("viewer");
            return f.viewer == Gelingt;
        };
        const auto weg = [&](Weg w, const char* name) -> std::function<bool(const std::string&)> {
            if (w == Fehlt)
                return {};
            return [&versucht, w, name](const std::string& file) {
                EXPECT_EQ(file, Protokoll::pfad());
                versucht.push_back(name);
                return w == Gelingt;
            };
        };
        a.oeffne = weg(f.desktop, "desktop");
        a.zeige = weg(f.fenster, "window");
        EXPECT_EQ(zeigeProtokoll(a), f.ergebnis);
        EXPECT_EQ(versucht, f.versucht);
    }
}

TEST_F(ProtocolTest, StandardStartReportsAProgramThatCannotRun)
{
    ProtokollAnzeige a = ProtokollAnzeige::standard();
    EXPECT_FALSE(a.starte("mvk-no-such-viewer-program", {"x"}));
    EXPECT_TRUE(a.starte("true", {"x"}));
}
