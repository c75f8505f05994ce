// The shell window: settings written at the close (golden files), exit question, registry and
// broadcasts recorded by test windows, arrange, Window menu, switches, web pages, language switch.
#include "shellFixture.h"

#include "foundation/iniFunc.h"
#include "platform/gui/window_qt.h"
#include "platform/gui/winapi.h"
#include "platform/gui/controls.h"
#include "classlib/statusBar2.h"
#include "shell/dlgFarben.h"
#include "shell/dlgSprache.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/language.h"
#include "platform/targetfiles/openWrites.h"
#include "platform/targetfiles/stepHook.h"
#include "tests/common/fileLocks.h"
#include "tests/common/wholeWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <memory>

namespace {

std::string golden(const std::string& name) { return readFile(std::string(MVK_SOURCE_DIR) + "/tests/shell/golden/" + name); }

// The written file with the temporary user folder replaced by "<USER>/".
std::string normalised(const std::string& text, const std::string& user)
{
    std::string s = text;
    for (size_t at = 0; (at = s.find(user, at)) != std::string::npos;)
        s.replace(at, user.size(), "<USER>/");
    return s;
}

TEST_F(ShellTest, AFirstStartOpensWithTheDefaultsAndWritesTheSettingsAtTheClose)
{
    starte();
    EXPECT_EQ(state.goWinShell, shell.get());
    EXPECT_EQ(state.gcSprache, "eng");
    EXPECT_EQ(shell->Caption(), "Morvaskel 7.01");
    EXPECT_TRUE(shell->IsEnabled());
    EXPECT_TRUE(shell->startBildGemalt() || !shell->IsVisible());
    const SIZE size = shell->Size();
    EXPECT_EQ(size.cx, 796);
    EXPECT_EQ(size.cy, 678);
    EXPECT_EQ(shell->Origin().x, 50);
    EXPECT_EQ(shell->Origin().y, 50);
    EXPECT_TRUE(shell->menue()->isChecked("MENUE1_1_5"));
    EXPECT_TRUE(shell->menue()->isChecked("MENUE1_1_6"));
    EXPECT_TRUE(shell->menue()->isChecked("MENUE1_1_7"));
    EXPECT_EQ(state.gcPfadProto, userPfad() + "UserData/");
    ASSERT_NE(state.goDlgMsg, nullptr);

    EXPECT_TRUE(shell->EndWindow());
    EXPECT_EQ(boxes, std::vector<std::string>{"Do you really want to end Morvaskel?"});
    EXPECT_EQ(state.goWinShell, shell.get()); // the object lives on; its window is gone
    EXPECT_EQ(state.goDlgMsg, nullptr);
    EXPECT_EQ(state.goDrucker, nullptr);
    EXPECT_FALSE(state.glFensterAngelegt);
    EXPECT_EQ(normalised(readFile(ini()), userPfad()), golden("config_first_close.ini"));
}

// The display going away: what a normal end writes is written, and every window stays open (the
// process ends right after).
TEST_F(ShellTest, TheSessionIsSavedAsANormalEndSavesItWithNothingClosed)
{
    starte();
    Protokoll log;
    TestWerkzeug analyse(log, "analyse", "ANALYSE");
    TestWerkzeug gitter(log, "gitter", "GITTER");
    shell->sitzungSichern();
    EXPECT_EQ(normalised(readFile(ini()), userPfad()), golden("config_first_close.ini"));
    EXPECT_EQ(log, (Protokoll{"gitter:PROFILSICHERN", "analyse:PROFILSICHERN"})); // last first
    EXPECT_TRUE(shell->IsValid());
    EXPECT_EQ(shell->winCount(), 2);
    EXPECT_NE(state.goDlgMsg, nullptr);

    // A switch made in the session is written with it.
    shell->proTooltipEinstellen();
    shell->sitzungSichern();
    EXPECT_EQ(getIniString("Config", "Tooltip", ini()), "F");
}

namespace {

// Another program that reads the settings file: holds its read lock until the object goes.
class Leser {
public:
    explicit Leser(const std::string& file)
        : _child([file] {
              const int fd = ::open(file.c_str(), O_RDONLY);
              struct flock lesen {};
              lesen.l_type = F_RDLCK;
              lesen.l_whence = SEEK_SET;
              return fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lesen) == 0;
          })
    {
    }
    bool haelt() const { return _child.ready(); }

private:
    Background _child;
};

// The writers' waits for a lock held elsewhere, and the files they put in place.
std::atomic<int> g_wartezeiten{0};
std::atomic<int> g_gespeichert{0};
void zaehle(targetfiles::Step step)
{
    if (step == targetfiles::Step::WaitEnding)
        ++g_wartezeiten;
    if (step == targetfiles::Step::Placed)
        ++g_gespeichert;
}

// A tool window that writes its place when the session is saved and when it closes, as the
// program's windows do.
class PlatzWerkzeug : public TestWerkzeug {
public:
    using TestWerkzeug::TestWerkzeug;
    void profilSichern() override { ansichtSchreiben("Shift", Ansicht{1, 2, 300, 200}); }
    void butBeenden() override
    {
        profilSichern();
        TestWerkzeug::butBeenden();
    }
};

} // namespace

// The session is saved in one save of the settings file, at Exit (the settings, then each tool
// window's place as it closes) and at the display's loss (sitzungSichern, every window left open):
// with the file free all of it; while another program holds the file past the lock wait, after one
// wait, none of it, and the user is told what was not saved and why, in the program's language: at
// Exit in a box, at the display's loss in the text the program prints.
TEST_F(ShellTest, TheSessionIsOneSaveAndWhereTheFileIsHeldPastTheWaitNoneOfItAndTheUserIsToldWhy)
{
    struct Fall {
        const char* name;
        bool exit;
        bool held;
        const char* sprache;
    };
    const Fall faelle[] = {{"Exit, the file free", true, false, "eng"},
                           {"Exit, the file held", true, true, "eng"},
                           {"Exit, the file held, in German", true, true, "ger"},
                           {"the display's loss, the file free", false, false, "eng"},
                           {"the display's loss, the file held", false, true, "eng"}};
    struct WritersInEnglishAfter {
        ~WritersInEnglishAfter() { targetfiles::setLanguage(targetfiles::Language::English); }
    } writersInEnglishAfter;
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        writeFile(ini(), std::string("[Copyright]\nVersion=Morvaskel 7.01\n\n[Config]\nSprache=") + fall.sprache +
                             "\nTooltip=T\nEndeNachfrage=F\n");
        boxes.clear();
        starte();
        // The writers speak the program's language (the tools window sets it as the program starts).
        targetfiles::setLanguage(std::string(fall.sprache) == "ger" ? targetfiles::Language::German
                                                                    : targetfiles::Language::English);
        Protokoll log;
        PlatzWerkzeug karte(log, "karte", "SHIFT");
        shell->proTooltipEinstellen(); // a change of the session
        log.clear();
        const std::string vorher = readFile(ini());
        std::unique_ptr<Leser> leser;
        if (fall.held) {
            leser = std::make_unique<Leser>(ini());
            ASSERT_TRUE(leser->haelt());
        }
        SetFileLockWait(std::chrono::milliseconds(300));
        g_wartezeiten = 0;
        g_gespeichert = 0;
        targetfiles::setStepHook(&zaehle);
        bool gesichert = true;
        std::string gesagt;
        if (fall.exit) {
            EXPECT_TRUE(shell->EndWindow());
            EXPECT_EQ(log, Protokoll{"karte:BUTBEENDEN"});
            gesichert = boxes.empty();
            if (!gesichert)
                gesagt = boxes.back();
        } else {
            gesichert = shell->sitzungSichern();
            if (!gesichert)
                gesagt = shell->sitzungNichtGesichert();
            EXPECT_TRUE(boxes.empty());
        }
        targetfiles::setStepHook(nullptr);
        SetFileLockWait(std::chrono::seconds(10));
        leser.reset();
        if (!fall.held) {
            EXPECT_TRUE(gesichert);
            EXPECT_TRUE(boxes.empty());
            EXPECT_EQ(g_gespeichert, 1) << "not one save";
            EXPECT_EQ(getIniString("Config", "Tooltip", ini()), "F");
            EXPECT_EQ(getIniString("Shift", "Ansicht", ini()), "00001000020030000200");
        } else {
            EXPECT_FALSE(gesichert);
            EXPECT_EQ(boxes.size(), fall.exit ? 1u : 0u);
            EXPECT_EQ(g_wartezeiten, 1) << "not one wait";
            EXPECT_EQ(readFile(ini()), vorher) << "a part of the session was written";
            EXPECT_EQ(gesagt, std::string(fall.sprache) == "ger"
                                  ? "Die Einstellungen dieser Sitzung wurden nicht in der Einstellungsdatei \"" + ini() +
                                        "\" gespeichert: Die Datei wird von einem anderen Programm benutzt."
                                  : "The settings of this session were not saved in the settings file \"" + ini() +
                                        "\": The file is in use by another program.");
        }
        shell.reset();
    }
}

namespace {

// A tool window that writes its place (in its own section) when the session is saved and when it
// closes.
class PlatzFenster : public TestWerkzeug {
public:
    PlatzFenster(Protokoll& log, const std::string& name, const std::string& id, std::string sektion, Ansicht platz)
        : TestWerkzeug(log, name, id), _sektion(std::move(sektion)), _platz(platz)
    {
    }
    void profilSichern() override { ansichtSchreiben(_sektion, _platz); }
    void butBeenden() override
    {
        profilSichern();
        TestWerkzeug::butBeenden();
    }

private:
    std::string _sektion;
    Ansicht _platz;
};

} // namespace

// The display goes away while Exit's save waits for the settings file, which another program holds:
// the display-loss handler runs from the wait (as app/programm.cpp has it: the writes under way given
// up, Exit's save among them, then the session saved in one save that takes over what Exit's save had)
// and the other program lets go. The place of a window closed before Exit (written as it closed) and
// of the window Exit closed (recorded in Exit's save, and that window is no longer registered) are in
// the file with the session's change.
TEST_F(ShellTest, TheDisplayLostWhileExitsSaveWaitsKeepsThePlacesOfTheWindowsClosed)
{
    writeFile(ini(), "[Copyright]\nVersion=Morvaskel 7.01\n\n[Config]\nSprache=eng\nTooltip=T\nEndeNachfrage=F\n");
    starte();
    Protokoll log;
    PlatzFenster analyse(log, "analyse", "ANALYSE", "Analyse", Ansicht{3, 4, 400, 250});
    PlatzFenster karte(log, "karte", "SHIFT", "Shift", Ansicht{1, 2, 300, 200});
    analyse.butBeenden(); // closed before Exit: its place is written as it closes
    ASSERT_EQ(getIniString("Analyse", "Ansicht", ini()), "00003000040040000250");
    shell->proTooltipEinstellen(); // a change of the session
    log.clear();
    auto leser = std::make_unique<Leser>(ini());
    ASSERT_TRUE(leser->haelt());
    SetFileLockWait(std::chrono::milliseconds(wholeWin::kGuardMs)); // the reader's letting go ends it
    bool verloren = false;
    bool gesichert = false;
    SetWhileFileLockWaits([&] {
        if (verloren)
            return;
        verloren = true;
        // The display goes away: the display-loss handler.
        targetfiles::abandonOpenWrites();
        leser.reset();
        gesichert = shell->sitzungSichern(true);
    });
    g_gespeichert = 0;
    targetfiles::setStepHook(&zaehle);
    EXPECT_TRUE(shell->EndWindow());
    targetfiles::setStepHook(nullptr);
    SetWhileFileLockWaits({});
    SetFileLockWait(std::chrono::seconds(10));
    ASSERT_TRUE(verloren) << "Exit's save did not wait";
    EXPECT_EQ(log, Protokoll{"karte:BUTBEENDEN"});
    EXPECT_TRUE(gesichert) << "the session's save at the display's loss failed";
    EXPECT_EQ(g_gespeichert, 1) << "not one save";
    EXPECT_EQ(getIniString("Config", "Tooltip", ini()), "F");
    EXPECT_EQ(getIniString("Analyse", "Ansicht", ini()), "00003000040040000250")
        << "the place of the window closed before Exit was lost";
    EXPECT_EQ(getIniString("Shift", "Ansicht", ini()), "00001000020030000200")
        << "the place of the window Exit closed was lost";
    EXPECT_EQ(getIniString("Copyright", "Version", ini()), "Morvaskel 7.01");
}

// A shell destroyed without being closed (an ended test, an early return) leaves no brush behind.
TEST_F(ShellTest, TheColourBrushesGoWithTheShellAlsoWithoutClosing)
{
    starte();
    const auto brushes = state.gaPinsel;
    for (HBRUSH b : brushes)
        ASSERT_EQ(GetObjectType(b), DWORD(OBJ_BRUSH));
    shell.reset();
    for (HBRUSH b : brushes)
        EXPECT_EQ(GetObjectType(b), 0u);
    for (HBRUSH b : state.gaPinsel)
        EXPECT_EQ(b, nullptr);
}

TEST_F(ShellTest, AMinimisedShellKeepsItsStoredPlaceAndWritesEverythingElse)
{
    writeFile(ini(), "[Config]\r\nAnsicht=00100001200080000700\r\nSprache=ger\r\nFarben=abc\r\nGradient=abc\r\n"
                     "Tooltip=t\r\nBegruessung=F\r\nEndeNachfrage=F\r\nPfadProto=/no/such/folder/\r\n");
    starte();
    EXPECT_EQ(state.gcSprache, "ger");
    EXPECT_EQ(shell->Origin().x, 100);
    EXPECT_EQ(shell->Origin().y, 120);
    EXPECT_EQ(state.gnGradient, 0); // a value that is not a number reads as 0
    EXPECT_EQ(state.gnGradDir, 7);
    EXPECT_FALSE(state.glTooltip);
    EXPECT_FALSE(state.glBegruessung);
    EXPECT_FALSE(shell->menue()->isChecked("MENUE1_1_5"));
    EXPECT_FALSE(shell->menue()->isChecked("MENUE1_1_6"));
    EXPECT_EQ(state.gaFarben[3], kFarbenStandard[3]);
    EXPECT_EQ(shell->menueText("MENUE1_1_9"), "&Beenden\tCtrl+B");

    ShowWindow(shell->Handle(), SW_SHOWMINIMIZED);
    QApplication::processEvents();
    ASSERT_TRUE(shell->IsIconic());
    EXPECT_TRUE(shell->EndWindow()); // no question: the switch is off
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(normalised(readFile(ini()), userPfad()), golden("config_minimised_close.ini"));
}

// Also run on an X server with a framing window manager (ctest -R shell_placement_xvfb): there the
// shell waits until the window manager has framed it and it is placed with its frame.
TEST_F(ShellTest, TheStoredPlaceSurvivesRepeatedStarts)
{
    writeFile(ini(), "[Config]\r\nAnsicht=00200001500070000600\r\nEndeNachfrage=F\r\n");
    const bool x = QGuiApplication::platformName() == QLatin1String("xcb");
    for (int run = 0; run < 3; ++run) {
        starte();
        if (x) {
            QWidget* w = widgetOf(*shell);
            EXPECT_TRUE(wholeWin::waitForFrame(w)) << "no window manager framed the shell";
            // ... and the shell is placed with it once the toolkit knows the frame.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return w->frameGeometry() != w->geometry() && !shell->Record()->frameWatch; }, wholeWin::kGuardMs))
                << "the shell was not placed with its frame";
        }
        EXPECT_TRUE(shell->EndWindow());
        shell.reset();
        EXPECT_EQ(getIniString("Config", "Ansicht", ini()), "00200001500070000600") << "run " << run;
    }
}

TEST_F(ShellTest, NoToTheExitQuestionChangesNothing)
{
    Protokoll log;
    starte();
    TestWerkzeug a(log, "A", "ANALYSE");
    answer = IDNO;
    std::vector<UINT> types;
    SetMessageBoxDriver([&](const MessageBoxRequest& r) {
        boxes.push_back(r.text);
        types.push_back(r.type);
        return answer;
    });
    EXPECT_FALSE(shell->EndWindow());
    EXPECT_EQ(boxes.size(), 1u);
    // The exit question: Yes/No with the question icon (36), and its beep.
    EXPECT_EQ(types, std::vector<UINT>{36});
    EXPECT_EQ(sounds, std::vector<std::string>{"SystemQuestion"});
    EXPECT_TRUE(shell->IsValid());
    EXPECT_FALSE(std::filesystem::exists(ini()) && readFile(ini()).find("[Config]") != std::string::npos);
    EXPECT_EQ(shell->winCount(), 1);
    EXPECT_TRUE(log.empty());
    EXPECT_NE(state.goDlgMsg, nullptr);
    // Yes closes the tool windows, the last first, after the settings.
    TestWerkzeug b(log, "B", "ASCII");
    answer = IDYES;
    shell->proBeenden();
    EXPECT_FALSE(shell->IsValid());
    EXPECT_EQ(log, (Protokoll{"B:BUTBEENDEN", "A:BUTBEENDEN"}));
    EXPECT_NE(readFile(ini()).find("[Config]"), std::string::npos);
}

TEST_F(ShellTest, TheRegistryKeepsOrderAndFindsWindowsById)
{
    Protokoll log;
    starte();
    TestWerkzeug a(log, "A", "ANALYSE"), g(log, "G", "GITTER"), x(log, "X", "ASCII");
    ASSERT_EQ(shell->winCount(), 3);
    WerkzeugFenster* found = nullptr;
    EXPECT_TRUE(shell->winGet("GITTER", found));
    EXPECT_EQ(found, &g);
    found = &a;
    EXPECT_FALSE(shell->winGet("gitter", found)); // case counts
    EXPECT_EQ(found, &a);
    FensterEintrag row;
    EXPECT_FALSE(shell->winIndex(0, row));
    EXPECT_FALSE(shell->winIndex(4, row));
    ASSERT_TRUE(shell->winIndex(3, row));
    EXPECT_EQ(row.cId, "ASCII");
    EXPECT_EQ(row.cName, "mvk_X");
    // Removing the middle one closes the gap; removing an unknown window removes nothing.
    shell->removeChild(&g);
    ASSERT_EQ(shell->winCount(), 2);
    EXPECT_TRUE(shell->winIndex(2, row));
    EXPECT_EQ(row.oWindow, &x);
    shell->removeChild(&g);
    EXPECT_EQ(shell->winCount(), 2);

    // Window menu: an open window closes, a closed one is opened by the tools window.
    TestTools tools(log);
    WinShell::setTools(&tools);
    shell->startBefehl("PROANALYSESTART", "ANALYSE");
    shell->Commands().Call("PROANALYSESTART");
    shell->Commands().Call("PROANALYSESTART");
    shell->Commands().Call("FENFENSTERSCHLIESSEN");
    shell->Commands().Call("FENFENSTERSCHLIESSEN"); // nothing left: nothing happens
    EXPECT_EQ(log, (Protokoll{"A:BUTBEENDEN", "tools:START ANALYSE", "X:BUTBEENDEN"}));
    EXPECT_EQ(shell->winCount(), 0);
}

TEST_F(ShellTest, BroadcastsFollowTheirOrdersAndFilters)
{
    Protokoll log;
    starte();
    TestTools tools(log);
    WinShell::setTools(&tools);
    TestWerkzeug a(log, "A", "ANALYSE", 1), g(log, "G", "GITTER", 3), x(log, "X", "ASCII", 2);

    shell->proTooltipEinstellen();
    EXPECT_FALSE(state.glTooltip);
    EXPECT_FALSE(shell->menue()->isChecked("MENUE1_1_5"));
    shell->farbenNeuAnAlle();
    // Colours go to the dialogs and views (levels 1 and 2) only.
    EXPECT_EQ(log, (Protokoll{"tools:TOOLTIPNEU", "A:TOOLTIPNEU", "G:TOOLTIPNEU", "X:TOOLTIPNEU", "tools:FARBENNEU",
                              "A:FARBENNEU", "X:FARBENNEU"}));

    // The greeting and exit-question switches change only their value and check mark.
    log.clear();
    shell->proBegruessung();
    shell->proEndeNachfrage();
    EXPECT_FALSE(state.glBegruessung);
    EXPECT_FALSE(state.glEndeNachfrage);
    EXPECT_FALSE(shell->menue()->isChecked("MENUE1_1_6"));
    EXPECT_FALSE(shell->menue()->isChecked("MENUE1_1_7"));
    shell->proBegruessung();
    EXPECT_TRUE(shell->menue()->isChecked("MENUE1_1_6"));
    EXPECT_TRUE(log.empty());

    // Output commands go to the output dialog with their modes; the protocol file to the tools window.
    std::vector<int> modes;
    WinShell::setAusgabeDialog([&](WinShell& owner, int mode) {
        EXPECT_EQ(&owner, shell.get());
        modes.push_back(mode);
    });
    for (const char* c : {"PRODRUCKFEN", "PROSPEICHFEN", "PRODRUCKERG", "PROSPEICHERG", "PRODATEIBEARBPROTO"})
        shell->Commands().Call(c);
    WinShell::setAusgabeDialog(nullptr);
    EXPECT_EQ(modes, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(log, (Protokoll{"tools:BUTEDITPROTODATEI"}));
}

TEST_F(ShellTest, TheLanguageSwitchRelabelsShellMenuToolsAndWindowsInOneStep)
{
    Protokoll log;
    starte();
    TestTools tools(log);
    WinShell::setTools(&tools);
    TestWerkzeug a(log, "A", "ANALYSE"), g(log, "G", "GITTER");
    EXPECT_EQ(shell->menueText("MENUE1_1_1"), "&Language ...");
    shell->hilHandbuchIndex();

    // The chooser preselects English; the driver picks German and accepts.
    int preselected = 0;
    SetModalDialogDriver([&](DialogWindow& d) {
        auto* chooser = dynamic_cast<DlgSprache*>(&d);
        ASSERT_NE(chooser, nullptr);
        preselected = chooser->oDCComChoose->CurrentItemNo();
        for (int i = 1; i <= chooser->oDCComChoose->ItemCount(); ++i)
            if (chooser->oDCComChoose->GetItem(i) == "Deutsch")
                chooser->oDCComChoose->CurrentItemNo(i);
        chooser->oCCChooseWeiter->Click();
    });
    // Descriptions in the former language shown in the status bar go; its date stays.
    StatusBar2* bar = shell->statusBar();
    ASSERT_NE(bar, nullptr);
    const std::string datum = bar->GetText("SB_DATE");
    bar->SetMessage("Chooses the language of the program", 1);
    bar->SetMessage("Closes the window", 2);
    shell->Commands().Call("PROSPRACHE");
    EXPECT_EQ(bar->GetText(), "");
    EXPECT_EQ(bar->listEntry(1), "");
    EXPECT_EQ(bar->listEntry(2), "");
    EXPECT_EQ(bar->GetText("SB_DATE"), datum);
    EXPECT_EQ(state.gaSprachen[static_cast<size_t>(preselected - 1)].cCode, "eng");
    EXPECT_EQ(state.gcSprache, "ger");
    EXPECT_EQ(log, (Protokoll{"tools:SPRACHE &Sprache ...", "A:SPRACHE", "G:SPRACHE"}));
    EXPECT_EQ(shell->menueText("MENUE1_4_2"), "&Inhalt\tF1");
    EXPECT_EQ(shell->spr(11), "Wollen Sie Morvaskel wirklich beenden?");
    shell->hilHandbuchIndex();
    EXPECT_EQ(help, (std::vector<std::string>{"morvaskel_e.html#HelpContents", "morvaskel_d.html#HelpContents"}));

    // Choosing the language in use again changes nothing.
    log.clear();
    SetModalDialogDriver([](DialogWindow& d) { dynamic_cast<DlgSprache&>(d).oCCChooseWeiter->Click(); });
    shell->Commands().Call("PROSPRACHE");
    EXPECT_TRUE(log.empty());
}

TEST_F(ShellTest, WebPagesFollowTheLanguage)
{
    starte();
    for (const char* c : {"WWWONLINEINFO", "WWWFAQ", "WWWREFERENZ1", "WWWHISTORIE"})
        shell->Commands().Call(c);
    state.gcSprache = "ger";
    shell->Commands().Call("WWWHISTORIE");
    state.gcSprache = "slv";
    shell->Commands().Call("WWWREFERENZ1");
    ASSERT_EQ(opened.size(), 6u);
    const std::string site = opened[0].substr(0, opened[0].find("p_mvka_e.htm"));
    EXPECT_EQ(opened, (std::vector<std::string>{site + "p_mvka_e.htm", site + "s_faq_e.htm#morvaskel", site + "t_1807_e.htm",
                                                site + "pdf/hist_mvk_e.pdf", site + "pdf/hist_mvk_d.pdf",
                                                site + "t_1807_e.htm"}));
}

// No browser can be started: the user is told so, with the address; a started one tells nothing.
TEST_F(ShellTest, AWebPageThatNoBrowserCanOpenIsReported)
{
    starte();
    ASSERT_NE(state.goDlgMsg, nullptr);
    SetDesktopOpenHandler([](const std::string&) { return false; });
    shell->Commands().Call("WWWONLINEINFO");
    const std::string text = state.goDlgMsg->getFehler();
    EXPECT_NE(text.find("No web browser could be started"), std::string::npos) << text;
    EXPECT_NE(text.find(WinShell::webSeite("p_mvka_d.htm", "p_mvka_e.htm")), std::string::npos) << text;
    SetDesktopOpenHandler([](const std::string&) { return true; });
    shell->Commands().Call("WWWFAQ");
    EXPECT_EQ(state.goDlgMsg->getFehler(), text);
}

TEST_F(ShellTest, ArrangeCascadesVisibleWindowsAndPutsTheShellInFront)
{
    Protokoll log;
    starte();
    TestWerkzeug a(log, "A", "ANALYSE"), h(log, "H", "ASCII"), g(log, "G", "GITTER");
    a.fenster()->Show();
    g.fenster()->Show();
    h.fenster()->Hide();
    ShowWindow(h.fenster()->Handle(), SW_HIDE);
    RECT before{};
    GetWindowRect(h.fenster()->Handle(), &before);
    shell->fenFensterAnordnen();
    RECT r{};
    GetWindowRect(a.fenster()->Handle(), &r);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    GetWindowRect(g.fenster()->Handle(), &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right - r.left, 300);
    RECT after{};
    GetWindowRect(h.fenster()->Handle(), &after);
    EXPECT_EQ(after.left, before.left);
    GetWindowRect(shell->Handle(), &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 50);
    EXPECT_EQ(r.right - r.left, 796);
    EXPECT_EQ(r.bottom - r.top, 678);
}

TEST_F(ShellTest, IconisingTheShellIconisesTheToolWindowsAndRestoringRestoresThem)
{
    Protokoll log;
    starte();
    TestWerkzeug a(log, "A", "ANALYSE"), g(log, "G", "GITTER");
    a.fenster()->Show();
    g.fenster()->Show();
    ShowWindow(g.fenster()->Handle(), SW_SHOWMINIMIZED);
    QApplication::processEvents();
    ShowWindow(shell->Handle(), SW_SHOWMINIMIZED);
    QApplication::processEvents();
    EXPECT_TRUE(shell->fensterIkonisiert());
    EXPECT_TRUE(a.fenster()->IsIconic());
    ShowWindow(shell->Handle(), SW_SHOWNORMAL);
    QApplication::processEvents();
    EXPECT_FALSE(shell->fensterIkonisiert());
    EXPECT_FALSE(a.fenster()->IsIconic());
    EXPECT_FALSE(g.fenster()->IsIconic()); // restored as well
}

TEST_F(ShellTest, CtrlBEndsTheProgramAndF1ShowsTheHelpContents)
{
    starte();
    QWidget* w = widgetFromHwnd(shell->Handle());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, wholeWin::kGuardMs));
    QTest::keyClick(w, Qt::Key_F1);
    QTest::keyClick(w, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_EQ(help, (std::vector<std::string>{"morvaskel_e.html#HelpContents", "morvaskel_e.html#HelpIndex"}));
    QTest::keyClick(w, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_FALSE(shell->IsValid());
}

TEST_F(ShellTest, FOneInAWindowOfTheShellOrInItsDialogsShowsTheHelpContents)
{
    starte();
    // An owned tool window with an edit field: the request climbs to the shell.
    TopAppWindow werkzeug(shell.get());
    SingleLineEdit edit(&werkzeug, 1, POINT{10, 10}, SIZE{120, 24});
    werkzeug.Show();
    // Keys go to the active window (the shell's own F1 shortcut must not be what answers).
    const auto aktiviere = [](Window& w) {
        QWidget* widget = widgetFromHwnd(w.Handle());
        widget->activateWindow();
        return QTest::qWaitForWindowActive(widget, wholeWin::kGuardMs);
    };
    ASSERT_TRUE(aktiviere(werkzeug));
    QTest::keyClick(widgetFromHwnd(edit.Handle()), Qt::Key_F1);
    EXPECT_EQ(help, std::vector<std::string>{"morvaskel_e.html#HelpContents"});
    // A window the shell does not own asks nobody.
    TopAppWindow fremd;
    fremd.Show();
    ASSERT_TRUE(aktiviere(fremd));
    QTest::keyClick(widgetFromHwnd(fremd.Handle()), Qt::Key_F1);
    EXPECT_EQ(help.size(), 1u);

    // In a modal dialog of the shell (the colour dialog) as well, not its own help topic.
    help.clear();
    SetModalDialogDriver([](DialogWindow& d) {
        auto& dlg = dynamic_cast<DlgFarben&>(d);
        QWidget* dialog = widgetFromHwnd(dlg.Handle());
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog, wholeWin::kGuardMs));
        QTest::keyClick(widgetFromHwnd(dlg.oCCFarbWeiter->Handle()), Qt::Key_F1);
        dlg.oCCFarbAbbrechen->Click();
    });
    shell->proFarbenEinstellen();
    EXPECT_EQ(help, std::vector<std::string>{"morvaskel_e.html#HelpContents"});
}

} // namespace

#include "foundation/appStart.h"
#include "platform/gui/application.h"

namespace {

TEST_F(ShellTest, TheStartMethodRunsTheShellUntilItClosesWithItsSettingsSaved)
{
    writeFile(ini(), "[Config]\nEndeNachfrage=F\n");
    int argc = 1;
    char name[] = "test_shell";
    char* argv[] = {name, nullptr};
    App app(argc, argv);
    StartSchritte s = StartSchritte::standard();
    s.getPfade = [] { return true; };
    s.setDllInit = [] { return 1; };
    s.shellErzeugen = [&](App& a) {
        shell = std::make_unique<WinShell>(&a);
        shell->Show();
    };
    // In place of the tools window: the user closes the shell once the event loop runs.
    s.toolsErzeugen = [&] { PostMessage(shell->Handle(), WM_CLOSE, 0, 0); };
    appStart(app, s);
    EXPECT_FALSE(shell->IsValid());
    EXPECT_EQ(getIniString("Config", "Ansicht", ini()), "00050000500079600678");
    EXPECT_EQ(getIniString("Config", "EndeNachfrage", ini()), "F");
}

} // namespace

namespace {

// A window that records the messages it receives.
class RecordingWindow : public ChildAppWindow {
public:
    RecordingWindow() : ChildAppWindow(nullptr) {}
    LRESULT Dispatch(Event& e) override
    {
        if (e.uMsg == WM_SIZING || e.uMsg == WM_EXITSIZEMOVE || e.uMsg == WM_ACTIVATE)
            messages.push_back({e.uMsg, e.wParam});
        return ChildAppWindow::Dispatch(e);
    }
    std::vector<std::pair<UINT, WPARAM>> messages;
};

class ToolsWithWindow : public TestTools {
public:
    using TestTools::TestTools;
    Window* fenster() override { return &window; }
    RecordingWindow window;
};

TEST_F(ShellTest, TheStartPictureIsDrawnOnceAndOnlyWhileTheShellIsVisible)
{
    int steps = 0;
    WinShell::setPauseSleep([&](int ms) {
        EXPECT_EQ(ms, 100);
        ++steps;
    });
    shell = std::make_unique<WinShell>(nullptr);
    shell->paintNew(); // hidden: nothing drawn, the flag stays FALSE
    EXPECT_FALSE(shell->startBildGemalt());
    shell->Show();
    EXPECT_EQ(steps, 40); // greeting on: 4 s in steps of 100 ms
    EXPECT_TRUE(shell->startBildGemalt());
    EXPECT_TRUE(shell->IsEnabled());
    shell->EndWindow();
    shell.reset();

    // Greeting off: 0.5 s.
    writeFile(ini(), "[Config]\nBegruessung=F\n");
    steps = 0;
    shell = std::make_unique<WinShell>(nullptr);
    shell->Show();
    EXPECT_EQ(steps, 5);
    EXPECT_TRUE(shell->startBildGemalt());
}

TEST_F(ShellTest, SizingActivationAndResizeReachTheToolsWindow)
{
    Protokoll log;
    ToolsWithWindow tools(log);
    // Before the tools window exists only the shell handles the messages.
    starte();
    SendMessage(shell->Handle(), WM_SIZING, 1, 0);
    EXPECT_TRUE(tools.window.messages.empty());
    WinShell::setTools(&tools);
    SendMessage(shell->Handle(), WM_SIZING, 2, 0);
    SendMessage(shell->Handle(), WM_EXITSIZEMOVE, 0, 0);
    SendMessage(shell->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    SendMessage(shell->Handle(), WM_MOVE, 0, 0);
    EXPECT_EQ(tools.window.messages, (std::vector<std::pair<UINT, WPARAM>>{{WM_SIZING, 2}, {WM_EXITSIZEMOVE, 0}, {WM_ACTIVATE, WA_ACTIVE}}));
    const int before = tools.groessen;
    shell->Size(SIZE{700, 600});
    QApplication::processEvents();
    EXPECT_GT(tools.groessen, before);
    // Closing the shell ends the tools window.
    answer = IDYES;
    tools.window.Show();
    EXPECT_TRUE(shell->EndWindow());
    EXPECT_FALSE(tools.window.IsValid());
    EXPECT_EQ(WinShell::tools(), nullptr);
}

} // namespace

namespace {

TEST_F(ShellTest, TheSwitchesAreOnWhenEmptyOrBeginningWithAnUpperCaseT)
{
    const std::pair<const char*, bool> cases[] = {{"T", true}, {"TRUE", true}, {"   ", true}, {"", true},
                                                  {"t", false}, {"F", false}, {"0", false}, {"no", false}};
    for (auto [value, on] : cases) {
        writeFile(ini(), std::string("[Config]\nTooltip=") + value + "\nBegruessung=" + value + "\nEndeNachfrage=" + value + "\n");
        shell = std::make_unique<WinShell>(nullptr);
        EXPECT_EQ(state.glTooltip, on) << "'" << value << "'";
        EXPECT_EQ(state.glBegruessung, on) << "'" << value << "'";
        EXPECT_EQ(state.glEndeNachfrage, on) << "'" << value << "'";
        EXPECT_EQ(shell->menue()->isChecked("MENUE1_1_5"), on);
        shell.reset();
    }
}

} // namespace

namespace {

TEST_F(ShellTest, WithoutAStoredLanguageTheUsersLanguageIsChosenWhenItsFileExists)
{
    starte();
    auto row = [](const char* code) { return SprachEintrag{code, 2, "", code, 0, false}; };
    struct Case {
        unsigned user, system;
        std::vector<SprachEintrag> table;
        const char* expected;
    };
    const Case cases[] = {
        {0x0407, 0x0409, {row("eng"), row("ger")}, "ger"},
        {0x0000, 0x0407, {row("eng"), row("ger")}, "ger"}, // no user language: the system's
        {0x0424, 0x0409, {row("eng"), row("ger")}, "eng"}, // Slovenian without its file
        {0x0424, 0x0409, {row("ger"), row("slv")}, "slv"},
        {0x0424, 0x0409, {row("fra"), row("ger")}, "fra"}, // neither: the first row
        {0x040C, 0x0409, {row("ger"), row("eng")}, "eng"},
    };
    for (const Case& c : cases) {
        state.gaSprachen = c.table;
        WinShell::setLanguageIds([&] { return c.user; }, [&] { return c.system; });
        EXPECT_EQ(shell->spracheZuweisen(), c.expected) << std::hex << c.user;
    }
    WinShell::setLanguageIds([] { return 0x09u; }, [] { return 0x09u; });
}

} // namespace

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

TEST_F(ShellTest, ExitChosenWithTheMouseFromTheProgramMenuClosesTheShell)
{
    writeFile(ini(), "[Config]\nEndeNachfrage=F\n");
    starte();
    QMenuBar* bar = surfaceWidgetOf(*shell)->menuBar();
    ASSERT_NE(bar, nullptr);
    QMenu* programm = bar->actions().at(0)->menu();
    ASSERT_NE(programm, nullptr);
    QAction* exit = nullptr;
    for (QAction* a : programm->actions())
        if (a->text().startsWith(QStringLiteral("E")) || a->text().contains(QStringLiteral("&Exit")))
            exit = a;
    ASSERT_NE(exit, nullptr);
    programm->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(programm, wholeWin::kGuardMs));
    QTest::mouseClick(programm, Qt::LeftButton, Qt::NoModifier, programm->actionGeometry(exit).center());
    QApplication::processEvents();
    EXPECT_FALSE(shell->IsValid());
    EXPECT_EQ(getIniString("Config", "Ansicht", ini()), "00050000500079600678");
}

} // namespace

namespace {

// The mouse moved over an item of an open menu, as the user does it.
void hover(QMenu* menu, QAction* item)
{
    QTest::mouseMove(menu, menu->actionGeometry(item).center());
    QApplication::processEvents();
}

TEST_F(ShellTest, TheDescriptionOfTheMenuItemUnderTheMouseShowsInTheStatusBar)
{
    starte();
    QMenuBar* bar = surfaceWidgetOf(*shell)->menuBar();
    ASSERT_NE(bar, nullptr);
    StatusBar2* status = shell->statusBar();
    int items = 0;
    bool exitSeen = false;
    for (QAction* title : bar->actions()) {
        QMenu* popup = title->menu();
        if (popup == nullptr)
            continue;
        popup->popup(QPoint(100, 100));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, wholeWin::kGuardMs));
        for (QAction* item : popup->actions()) {
            if (item->isSeparator() || item->menu() != nullptr)
                continue;
            hover(popup, item);
            const std::string shown = status->GetText();
            EXPECT_FALSE(shown.empty()) << item->text().toStdString();
            EXPECT_EQ(status->MenuText(), shown);
            EXPECT_EQ(status->currentKind(), 1);
            if (QString(item->text()).remove(QLatin1Char('&')).startsWith(QStringLiteral("Exit\t"))) {
                EXPECT_EQ(shown, "Ends the program");
                exitSeen = true;
            }
            ++items;
        }
        popup->hide();
    }
    EXPECT_GT(items, 20);
    EXPECT_TRUE(exitSeen);

    // A control's description outranks the menu text: the hover files its text and leaves the area.
    status->ControlText("Chooses the grid file");
    QMenu* programm = bar->actions().at(0)->menu();
    programm->popup(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(programm, wholeWin::kGuardMs));
    hover(programm, programm->actions().at(0));
    EXPECT_EQ(status->GetText(), "Chooses the grid file");
    EXPECT_FALSE(status->listEntry(1).empty());
    programm->hide();
}

} // namespace
