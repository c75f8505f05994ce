// Showing the protocol file: the viewer, the desktop, the program's own window, and what is refused.
#include "tests/tools/protocolTestSupport.h"

#include <gtest/gtest.h>

namespace {

// What Show gave the program's window and the desktop, and why it refused, where it did.
struct Gezeigt {
    bool ergebnis = false;
    std::string grund;
    std::vector<std::string> fenster; // the texts the window got
    std::vector<std::string> desktop; // the files the desktop got
};

Gezeigt zeige()
{
    Gezeigt g;
    ProtokollAnzeige a;
    a.zeige = [&](const std::string& file, const std::string& text) {
        EXPECT_EQ(file, Protokoll::pfad());
        g.fenster.push_back(text);
        return true;
    };
    a.oeffne = [&](const std::string& file) {
        g.desktop.push_back(file);
        return true;
    };
    g.ergebnis = zeigeProtokoll(a, &g.grund);
    return g;
}

// Show on a thread of its own, waited for until it returns (a hang guard bounds the wait; where it
// runs out, a writer opened on the pipe at the name lets a blocked open go on).
Gezeigt zeigeBewacht()
{
    std::promise<Gezeigt> fertig;
    std::future<Gezeigt> ergebnis = fertig.get_future();
    std::thread zeigen([&] { fertig.set_value(zeige()); });
    if (ergebnis.wait_for(kEventWait) != std::future_status::ready) {
        ADD_FAILURE() << "Show hangs";
        const int schreiber = ::open(Protokoll::pfad().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (schreiber >= 0)
            ::close(schreiber);
    }
    zeigen.join();
    return ergebnis.get();
}

} // namespace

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
        if (f.fenster != Fehlt)
            a.zeige = [&versucht, &f](const std::string& file, const std::string& text) {
                EXPECT_EQ(file, Protokoll::pfad());
                EXPECT_EQ(text, "x\r\n");
                versucht.push_back("window");
                return f.fenster == Gelingt;
            };
        EXPECT_EQ(zeigeProtokoll(a), f.ergebnis);
        EXPECT_EQ(versucht, f.versucht);
    }
}

// Show opens the file once, without waiting, and looks at what it opened: a pipe that another user
// swaps in at the name for the moment of the open (and out again: a file stands there once more)
// neither holds the program nor is shown; nor is a device (a descriptor of /dev/null given as the
// open's result), a folder at the name, or a link at the name (the entries follow none either). Each
// is named with its reason, in the session's language, and neither the program's window nor the
// desktop gets anything.
TEST_F(ProtocolTest, ShowShowsNothingButAnOrdinaryFileAndNamesWhatStandsThereInstead)
{
    const std::string name = Protokoll::pfad();
    const std::string keineDatei = "What stands at the name of the protocol file is no ordinary file (a device, a pipe "
                                   "or a socket); it is not shown.";
    enum Ding { PipeGetauscht, Geraet, Ordner, Verknuepfung };
    const struct {
        const char* was;
        Ding ding;
        std::string grund;
        std::string grundDe;
    } faelle[] = {
        {"a pipe swapped in for the open, and out again", PipeGetauscht, keineDatei,
         "Unter dem Namen der Protokolldatei steht keine gewöhnliche Datei (ein Gerät, eine Pipe oder ein Socket); "
         "sie wird nicht gezeigt."},
        {"a device", Geraet, keineDatei,
         "Unter dem Namen der Protokolldatei steht keine gewöhnliche Datei (ein Gerät, eine Pipe oder ein Socket); "
         "sie wird nicht gezeigt."},
        {"a folder", Ordner, "A folder stands at the name of the protocol file; it is not shown.",
         "Unter dem Namen der Protokolldatei steht ein Ordner; er wird nicht gezeigt."},
        {"a link to a file of mine", Verknuepfung,
         "A symbolic link stands at the name of the protocol file; it is not followed.",
         "Unter dem Namen der Protokolldatei steht eine symbolische Verknüpfung; ihr wird nicht gefolgt."},
    };
    const std::string datei = dir / "file.txt";
    const std::string pipe = dir / "pipe";
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.was);
        writeFile(datei, "a file of mine\r\n");
        if (f.ding == Ordner) {
            ASSERT_EQ(::mkdir(name.c_str(), 0755), 0);
        } else if (f.ding == Verknuepfung) {
            ASSERT_EQ(::symlink(datei.c_str(), name.c_str()), 0);
        } else {
            writeFile(name, "the protocol\r\n");
        }
        int oeffnungen = 0;
        Protokoll::setOeffnenForTests([&](int folder, const char* was, int flags, mode_t mode) {
            ++oeffnungen;
            if (f.ding == Geraet)
                return ::open("/dev/null", flags, mode);
            if (f.ding != PipeGetauscht)
                return ::openat(folder, was, flags, mode);
            // The file goes aside, a pipe takes its name for the open, and the file comes back.
            EXPECT_EQ(::renameat(folder, was, folder, "aside"), 0);
            EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
            EXPECT_EQ(::rename(pipe.c_str(), Protokoll::pfad().c_str()), 0);
            const int fd = ::openat(folder, was, flags, mode);
            const int fehler = errno;
            EXPECT_EQ(::unlinkat(folder, was, 0), 0);
            EXPECT_EQ(::renameat(folder, "aside", folder, was), 0);
            errno = fehler;
            return fd;
        });
        for (const char* sprache : {"eng", "ger"}) {
            state.gcSprache = sprache;
            const Gezeigt g = zeigeBewacht();
            EXPECT_FALSE(g.ergebnis);
            EXPECT_EQ(g.grund, state.gcSprache == "ger" ? f.grundDe : f.grund);
            EXPECT_TRUE(g.fenster.empty());
            EXPECT_TRUE(g.desktop.empty());
        }
        Protokoll::setOeffnenForTests({});
        state.gcSprache = "eng";
        EXPECT_EQ(oeffnungen, 2);
        EXPECT_EQ(readFile(datei), "a file of mine\r\n");
        std::filesystem::remove(name);
    }
}

// The program's window gets what is read from the descriptor Show opened: another file renamed to
// the name right after the open is not what it shows. A file too large to show whole (a sparse one
// of 3 GiB, which a reading of the whole would hold in memory) is shown in part, its first lines up
// to the limit under a note with its size, and no more of it is read than that part and one byte.
TEST_F(ProtocolTest, ShowGivesTheWindowWhatItReadsFromTheFileItOpenedAndOfALargeOneAPart)
{
    const std::string name = Protokoll::pfad();
    writeFile(name, "the protocol\r\n");
    writeFile(dir / "other", "another file\r\n");
    Protokoll::setOeffnenForTests([&](int folder, const char* datei, int flags, mode_t mode) {
        const int fd = ::openat(folder, datei, flags, mode);
        EXPECT_EQ(::renameat(folder, "other", folder, datei), 0);
        return fd;
    });
    Gezeigt g = zeige();
    Protokoll::setOeffnenForTests({});
    EXPECT_TRUE(g.ergebnis) << g.grund;
    EXPECT_EQ(g.fenster, std::vector<std::string>{"the protocol\r\n"});
    EXPECT_EQ(readFile(name), "another file\r\n");

    constexpr off_t kGross = off_t{3} << 30;
    {
        const int fd = ::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::string anfang = "first line\r\n";
        while (anfang.size() < kProtokollZeigen - 100)
            anfang += "a line of the protocol\r\n";
        ASSERT_EQ(::write(fd, anfang.data(), anfang.size()), static_cast<ssize_t>(anfang.size()));
        const bool duenn = ::ftruncate(fd, kGross) == 0;
        ::close(fd);
        MVK_REQUIRE(duenn, "a sparse file of 3 GiB in the test's folder");
        size_t gelesen = 0;
        Protokoll::setLesenForTests([&](int fd, void* buf, size_t n) {
            const ssize_t r = ::read(fd, buf, n);
            if (r > 0)
                gelesen += static_cast<size_t>(r);
            return r;
        });
        for (const char* sprache : {"eng", "ger"}) {
            SCOPED_TRACE(sprache);
            state.gcSprache = sprache;
            gelesen = 0;
            g = zeige();
            EXPECT_TRUE(g.ergebnis) << g.grund;
            EXPECT_LE(gelesen, kProtokollZeigen + 1);
            ASSERT_EQ(g.fenster.size(), 1u);
            const std::string hinweis =
                state.gcSprache == "ger"
                    ? "[Die Datei ist zu groß, um sie ganz zu zeigen: sie umfasst 3221225472 Bytes; gezeigt werden "
                      "nur ihre ersten " + std::to_string(anfang.size()) + " Bytes.]\r\n\r\n"
                    : "[The file is too large to show whole: it holds 3221225472 bytes; only its first " +
                          std::to_string(anfang.size()) + " bytes are shown.]\r\n\r\n";
            EXPECT_TRUE(g.fenster[0] == hinweis + anfang) << g.fenster[0].substr(0, 200);
        }
        Protokoll::setLesenForTests({});
        state.gcSprache = "eng";
    }
}

// A file too large to show whole whose first part holds no line end (one long line of characters of
// two, three and four bytes, after one to three bytes of plain text, so that the limit falls inside a
// character): the part shown ends with the last whole character before the limit, never with a
// part of one (which the window would show as a replacement character), and the note gives that
// part's size.
TEST_F(ProtocolTest, APartShownOfOneLongLineEndsWithTheLastWholeCharacter)
{
    const std::string name = Protokoll::pfad();
    const struct {
        std::string zeichen;
        size_t vorne; // plain bytes before the characters
    } faelle[] = {{"Ä", 0}, {"Ä", 1}, {"€", 1}, {"€", 2}, {"𝄞", 1}, {"𝄞", 2}, {"𝄞", 3}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.zeichen + " after " + std::to_string(f.vorne) + " plain bytes");
        std::string inhalt(f.vorne, 'x');
        while (inhalt.size() < 5000000)
            inhalt += f.zeichen;
        writeFile(name, inhalt);
        const Gezeigt g = zeige();
        ASSERT_TRUE(g.ergebnis) << g.grund;
        ASSERT_EQ(g.fenster.size(), 1u);
        const size_t teil = f.vorne + (kProtokollZeigen - f.vorne) / f.zeichen.size() * f.zeichen.size();
        const std::string hinweise = "[The file is too large to show whole: it holds " +
                                     std::to_string(inhalt.size()) + " bytes; only its first " +
                                     std::to_string(teil) +
                                     " bytes are shown.]\r\n[Lines longer than 1000 characters are shown broken "
                                     "into lines of 1000 characters.]\r\n\r\n";
        ASSERT_EQ(g.fenster[0].substr(0, hinweise.size()), hinweise);
        std::string gezeigt;
        for (size_t bei = hinweise.size(); bei < g.fenster[0].size();) {
            const size_t ende = std::min(g.fenster[0].find("\r\n", bei), g.fenster[0].size());
            gezeigt += g.fenster[0].substr(bei, ende - bei);
            bei = ende + 2;
        }
        EXPECT_TRUE(gezeigt == inhalt.substr(0, teil)) << "shown: " << gezeigt.size() << " bytes, ending in \""
                                                       << gezeigt.substr(gezeigt.size() - 8) << "\"";
        EXPECT_EQ(gezeigt.substr(gezeigt.size() - f.zeichen.size()), f.zeichen) << "the last character shown";
    }
}

// Where there is nothing to show yet (no protocol file in the folder, or no protocol folder), Show
// says so and what to do, in the session's language; nothing is handed to the window or the desktop.
TEST_F(ProtocolTest, ShowSaysWhyWhereThereIsNoFileOrNoFolder)
{
    const struct {
        const char* sprache;
        const char* ordner;
        std::string grund;
    } faelle[] = {
        {"eng", "", "There is no protocol file yet: it is made with the first entry of this program run."},
        {"ger", "", "Es gibt noch keine Protokolldatei: sie wird mit dem ersten Eintrag dieses Programmlaufs angelegt."},
        {"eng", "gone/", "The protocol folder does not exist; choose another one in Program > File tools."},
        {"ger", "gone/", "Den Protokollordner gibt es nicht; wählen Sie unter Programm > Dateiwerkzeuge einen anderen."},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string(f.sprache) + " " + f.ordner);
        state.gcSprache = f.sprache;
        state.gcPfadProto = dir.path() + f.ordner;
        const Gezeigt g = zeige();
        EXPECT_FALSE(g.ergebnis);
        EXPECT_EQ(g.grund, f.grund);
        EXPECT_TRUE(g.fenster.empty() && g.desktop.empty());
    }
}

TEST_F(ProtocolTest, StandardStartReportsAProgramThatCannotRun)
{
    ProtokollAnzeige a = ProtokollAnzeige::standard();
    EXPECT_FALSE(a.starte("mvk-no-such-viewer-program", {"x"}));
    EXPECT_TRUE(a.starte("true", {"x"}));
}
