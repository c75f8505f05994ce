// The program dialogs and the printer setup: a cancelled setup restores the device, the colour
// dialog stores only on accept, the file-tools dialog's validation, the language chooser's
// question, the About text.
#include "shellFixture.h"

#include "foundation/iniFunc.h"
#include "platform/gui/handle_qt.h"
#include "platform/gui/printing.h"
#include "platform/gui/standardDialogs.h"
#include "shell/dlgEditor.h"
#include "shell/dlgFarben.h"
#include "shell/dlgSprache.h"
#include "platform/gui/window_qt.h"

#include <QAbstractScrollArea>
#include "shell/dlgUrheber.h"

#include <sys/stat.h>

#include <QListWidget>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

namespace {

TEST_F(ShellTest, ACancelledPrinterSetupRestoresTheDeviceExactly)
{
    // Each call of the setup driver stands for the user in the setup dialog: it edits the device
    // shown and returns true to confirm or false to cancel.
    starte();
    // A PDF-backed device in landscape on A3, as a confirmed setup left it.
    const std::string pdf = userPfad() + "out.pdf";
    std::string caption;
    // The caption is copied out while the driver runs, so it can be checked after the setup call
    // has returned.
    SetPrinterSetupDriver([&](PrintingDevice& d) {
        caption = d.SetupCaption;
        d.PdfFile(pdf);
        d.Orientation = DMORIENT_LANDSCAPE;
        d.PaperSize = DMPAPER_A3;
        d.Copies = 2;
        return true;
    });
    EXPECT_TRUE(shell->proDruckerEinstellen());
    // The set-up's file dialog is captioned in the program's language, not "Untitled".
    EXPECT_EQ(caption, state.gcProgramm + " -- Printer setup");
    // The device is read from the state only after the confirmed setup, because the cancel case
    // below expects a different device object holding these same settings.
    PrintingDevice* before = state.goDrucker;
    ASSERT_TRUE(before->IsPdf());
    EXPECT_EQ(before->Port(), pdf);

    // The user changes orientation and paper, then cancels: a new device with the old settings.
    SetPrinterSetupDriver([](PrintingDevice& d) {
        d.Orientation = DMORIENT_PORTRAIT;
        d.PaperSize = DMPAPER_A5;
        d.Copies = 9;
        return false;
    });
    // The driver sets portrait, A5 and 9 copies, then cancels. The checks below expect landscape,
    // A3, 2 copies and the PDF port from the confirmed setup, so none of the cancelled values may
    // survive on the new device.
    EXPECT_FALSE(shell->proDruckerEinstellen());
    PrintingDevice* after = state.goDrucker;
    EXPECT_EQ(after->Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(after->PaperSize, DMPAPER_A3);
    EXPECT_EQ(after->Copies, 2);
    EXPECT_EQ(after->Port(), pdf);
    EXPECT_TRUE(after->IsPdf());
    // Only the presence of the notice is checked; its text is not.
    EXPECT_FALSE(state.goDlgMsg->boxHinweis()->IsVisible()); // the menu command shows nothing
    // The output dialog's call asks for the notice.
    EXPECT_FALSE(shell->proDruckerEinstellen(true));
    EXPECT_TRUE(state.goDlgMsg->boxHinweis()->IsVisible());
    EXPECT_EQ(state.goDrucker->Orientation, DMORIENT_LANDSCAPE);
    // The driver is cleared at the end, so no later setup call in this process is answered by the
    // cancelling lambda above.
    SetPrinterSetupDriver(nullptr);
}

TEST_F(ShellTest, TheColourDialogStoresOnlyOnAcceptAndThenBroadcasts)
{
    // Every tool and each TestWerkzeug writes into this one log, so the order of its entries shows
    // the order in which the shell broadcast the change.
    Protokoll log;
    starte();
    TestTools tools(log);
    WinShell::setTools(&tools);
    TestWerkzeug a(log, "A", "ANALYSE", 1), g(log, "G", "GITTER", 3);
    // The colour text is kept from before any dialog runs, so the first accept, which changes
    // nothing, can be shown to store nothing.
    const std::string farbenVorher = state.gcFarben;

    // Accept without any change: nothing stored, nothing sent.
    SetModalDialogDriver([](DialogWindow& d) { dynamic_cast<DlgFarben&>(d).oCCFarbWeiter->Click(); });
    shell->proFarbenEinstellen();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(state.gcFarben, farbenVorher);

    // The same colour chosen again is no change; a new one for slot 4 is, and repaints the preview.
    SetColorDialogDriver([](COLORREF& c) {
        // Every choice in the colour dialog returns RGB(10, 20, 30), so choosing slot 4 twice in
        // separate dialog runs gives the same colour both times.
        c = RGB(10, 20, 30);
        return true;
    });
    SetModalDialogDriver([](DialogWindow& d) {
        auto& dlg = dynamic_cast<DlgFarben&>(d);
        EXPECT_TRUE(MissingLayoutIds(dlg).empty());
        const int paints = dlg.paints();
        // Slot numbers in the dialog start at 1, while the state's colour array starts at 0: slot
        // 4 is gaFarben[3] in the checks below.
        dlg.farbeWaehlen(4);
        EXPECT_TRUE(dlg.geaendert());
        EXPECT_GT(dlg.paints(), paints);
        // The direction cycle has eight steps (see naechsteRichtung below), so eight steps from 7
        // come back to 7.
        for (int i = 0; i < 8; ++i)
            dlg.farbRichtung();
        EXPECT_EQ(dlg.gradDir(), 7);
        // Cancelling after a change must leave the state alone and send no broadcast, which the
        // empty log and the standard gaFarben[3] confirm.
        dlg.oCCFarbAbbrechen->Click();
    });
    shell->proFarbenEinstellen();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(state.gaFarben[3], kFarbenStandard[3]); // cancelled: untouched

    SetModalDialogDriver([](DialogWindow& d) {
        auto& dlg = dynamic_cast<DlgFarben&>(d);
        dlg.farbeWaehlen(4);
        dlg.farbRichtung(); // 7 -> 0
        dlg.oCCFarbWeiter->Click();
    });
    shell->proFarbenEinstellen();
    // Tool G has level 3 and A has level 1, so the broadcast reaches the tools object and A only.
    EXPECT_EQ(log, (Protokoll{"tools:FARBENNEU", "A:FARBENNEU"})); // level 3 is left out
    EXPECT_EQ(state.gaFarben[3], RGB(10, 20, 30));
    EXPECT_EQ(state.gnGradDir, 0);
    // The stored text is five colours, each written as three zero-padded three-digit components;
    // the fourth group, 010020030, is RGB(10, 20, 30) in slot 4.
    EXPECT_EQ(state.gcFarben, "220250235255225225240225255010020030222240222");

    // Standard puts back what differs from the standard; slots still standard stay untouched.
    log.clear();
    SetModalDialogDriver([](DialogWindow& d) {
        auto& dlg = dynamic_cast<DlgFarben&>(d);
        // The previous accept stored direction 0, yet the direction is expected to read 7 after
        // Standard, alongside slot 4's standard colour.
        dlg.farbStandard();
        EXPECT_EQ(dlg.farbe(4), kFarbenStandard[3]);
        EXPECT_EQ(dlg.gradDir(), 7);
        dlg.oCCFarbWeiter->Click();
    });
    shell->proFarbenEinstellen();
    EXPECT_EQ(state.gcFarben, DlgFarben::farbenText(kFarbenStandard));
    // Five colours times nine digits each gives the 45 characters.
    EXPECT_EQ(state.gcFarben.size(), 45u);
    // The standard colours differ from what was stored, so the same two receivers are told again.
    EXPECT_EQ(log.size(), 2u);
    SetColorDialogDriver(nullptr);
}

TEST_F(ShellTest, TheGradientSliderCountsOnlyAtTheEndOfAScrollAction)
{
    starte();
    // The slider starts from the stored gradient of 10, and the checks below compare against that
    // value.
    state.gnGradient = 10;
    SetModalDialogDriver([](DialogWindow& d) {
        auto& dlg = dynamic_cast<DlgFarben&>(d);
        HorizontalSlider* slider = dlg.oDCGradientSlider;
        EXPECT_EQ(slider->BlockSize(), 1);
        EXPECT_EQ(slider->Ticks(), std::vector<int>{15});
        EXPECT_EQ(slider->ThumbPosition(), 10);
        auto* s = qobject_cast<QSlider*>(widgetFromHwnd(slider->Handle()));
        ASSERT_NE(s, nullptr);
        QStyleOptionSlider o;
        o.initFrom(s);
        o.minimum = s->minimum();
        o.maximum = s->maximum();
        o.sliderPosition = o.sliderValue = s->value();
        o.orientation = Qt::Horizontal;
        // The press point is the centre of the thumb's rectangle as the slider's own style draws
        // it, so the drag starts on the thumb and not in the groove.
        const QPoint from = s->style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, s).center();

        // Dragging the thumb moves it but neither changes the gradient nor repaints.
        const int paints = dlg.paints();
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(s, from + QPoint(30, 0));
        QTest::mouseMove(s, from + QPoint(60, 0));
        // While the button is held, only the thumb moves: the dialog's gradient is still 10 and no
        // paint or change is recorded.
        EXPECT_GT(slider->ThumbPosition(), 10);
        EXPECT_EQ(dlg.gradient(), 10);
        EXPECT_EQ(dlg.paints(), paints);
        EXPECT_FALSE(dlg.geaendert());
        // Letting it go takes the position and repaints once.
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, from + QPoint(60, 0));
        // The release takes the thumb's current position as the gradient, with one repaint and the
        // dialog marked as changed.
        EXPECT_EQ(dlg.gradient(), slider->ThumbPosition());
        EXPECT_EQ(dlg.paints(), paints + 1);
        EXPECT_TRUE(dlg.geaendert());
        // A key step counts at once; the block size is 1.
        const int before = dlg.gradient();
        s->setFocus();
        QTest::keyClick(s, Qt::Key_Left);
        EXPECT_EQ(dlg.gradient(), before - 1);
        // The block size is 1, so a page key moves the gradient by the same single step as an
        // arrow key: before - 2 after the two keys.
        QTest::keyClick(s, Qt::Key_PageUp);
        EXPECT_EQ(dlg.gradient(), before - 2);
        // The count is one paint for the release plus one for each of the two keys.
        EXPECT_EQ(dlg.paints(), paints + 3);
        dlg.oCCFarbWeiter->Click();
    });
    shell->proFarbenEinstellen();
    // The drag to the right outweighs the two steps back, and accepting stores a gradient above
    // the starting 10.
    EXPECT_GT(state.gnGradient, 10);
}

TEST(DlgFarbenRules, TheDirectionCycleAlternatesLinearAndSpotAndKeepsUnknownCodes)
{
    // Each element is followed by its successor, and the last element repeats the first: 7 gives
    // 0, 0 gives 4, and so on, with 3 giving 7 again.
    const int cycle[] = {7, 0, 4, 2, 5, 1, 6, 3, 7};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(DlgFarben::naechsteRichtung(cycle[i]), cycle[i + 1]);
    // Codes outside the cycle, such as 9 and -1, are returned unchanged.
    EXPECT_EQ(DlgFarben::naechsteRichtung(9), 9);
    EXPECT_EQ(DlgFarben::naechsteRichtung(-1), -1);
}

TEST_F(ShellTest, TheFileToolsDialogStoresEachValidEntry)
{
    starte();
    const std::string program = userPfad() + "viewer";
    writeFile(program, "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);
    const std::string textFile = userPfad() + "notes.txt";
    writeFile(textFile, "x");
    const std::string folder = userPfad() + "proto";
    std::filesystem::create_directories(folder);

    struct Case {
        std::string viewer, folder;
        bool closes;
        std::string stored;    // "TextEditor" afterwards
        std::string proto;     // gcPfadProto afterwards
        size_t errors;
    };
    // The cases run in order on one state, so each row's expected values build on the rows before
    // it. In the third row, the text file is refused but the valid folder is still taken, and the
    // empty viewer from row two stays stored. In the last row, both entries fail, and the viewer
    // and folder from the rows before remain.
    const Case cases[] = {
        {program, folder, true, program, folder + "/", 0},         // a folder without "/" gets one
        {"", "", true, "", "", 0},                                  // both empty are accepted
        {textFile, folder + "/", false, "", folder + "/", 1},       // not a program: error 6
        {program, "/no/such/folder", false, program, folder + "/", 1}, // error 7, the viewer is stored
        {"/no/such/prog", "/no/such", false, program, folder + "/", 2},
    };
    for (const Case& c : cases) {
        bool closed = false;
        // Each refused entry plays a sound, so the growth of the sound list counts the errors of
        // one case.
        const size_t errorsBefore = sounds.size();
        SetModalDialogDriver([&](DialogWindow& d) {
            auto& dlg = dynamic_cast<DlgEditor&>(d);
            EXPECT_TRUE(MissingLayoutIds(dlg).empty());
            dlg.oDCEditText->TextValue(c.viewer);
            dlg.oDCEditProto->TextValue(c.folder);
            dlg.oCCEditWeiter->Click();
            // The dialog counts as closed if its window has gone or it ended with result 1.
            // Otherwise it is ended with 0 here, so that proEditorEinstellen returns.
            closed = !dlg.IsValid() || dlg.Result() == 1;
            if (dlg.IsValid() && dlg.Result() != 1)
                dlg.EndDialog(0);
        });
        shell->proEditorEinstellen();
        EXPECT_EQ(closed, c.closes) << c.viewer << " " << c.folder;
        EXPECT_EQ(getIniString("Config", "TextEditor", ini()), c.stored) << c.viewer;
        EXPECT_EQ(state.gcPfadProto, c.proto) << c.folder;
        EXPECT_EQ(sounds.size() - errorsBefore, c.errors) << c.viewer << " " << c.folder;
    }
}

// A viewer the settings file does not take (a folder stands at its name) is told in the error box with
// the file and the writer's reason, and the dialog stays open; the protocol folder is taken all the
// same, as where the viewer is no program. With the file back, the same entries are stored and the
// dialog closes.
TEST_F(ShellTest, TheFileToolsDialogTellsAViewerTheSettingsFileDidNotTakeAndStaysOpen)
{
    starte();
    const std::string program = userPfad() + "viewer";
    writeFile(program, "#!/bin/sh\n");
    ::chmod(program.c_str(), 0755);
    const std::string folder = userPfad() + "proto/";
    std::filesystem::create_directories(folder);
    // A folder put at the settings file's name makes the write fail with the system's "Is a
    // directory".
    std::filesystem::remove(ini());
    ASSERT_TRUE(std::filesystem::create_directory(ini()));
    for (const bool written : {false, true}) {
        SCOPED_TRACE(written ? "the settings file back" : "a folder at the settings file's name");
        // For the second pass the folder is removed and the protocol path cleared, so the check
        // below shows the path being taken again rather than left over from the first pass.
        if (written) {
            std::filesystem::remove(ini());
            state.gcPfadProto.clear();
        }
        bool closed = false;
        const size_t errorsBefore = sounds.size();
        SetModalDialogDriver([&](DialogWindow& d) {
            auto& dlg = dynamic_cast<DlgEditor&>(d);
            dlg.oDCEditText->TextValue(program);
            dlg.oDCEditProto->TextValue(folder);
            dlg.oCCEditWeiter->Click();
            closed = !dlg.IsValid() || dlg.Result() == 1;
            if (dlg.IsValid() && dlg.Result() != 1)
                dlg.EndDialog(0);
        });
        shell->proEditorEinstellen();
        EXPECT_EQ(closed, written);
        // The protocol folder is expected to be taken in both passes, even when the viewer could
        // not be written to the settings file.
        EXPECT_EQ(state.gcPfadProto, folder);
        EXPECT_EQ(sounds.size() - errorsBefore, written ? 0u : 1u);
        if (!written) {
            EXPECT_EQ(state.goDlgMsg->getFehler(), "The program that shows text files was not stored in the settings "
                                                   "file \"" + ini() + "\". The file cannot be written: Is a directory.");
        }
        // With a folder at the settings file's name, the lookup is expected to give an empty
        // string.
        EXPECT_EQ(getIniString("Config", "TextEditor", ini()), written ? program : "");
    }
}

TEST_F(ShellTest, TheLanguageChooserAsksBeforeALanguageThatNeedsAnotherCodePage)
{
    starte();
    // A third language whose code page the system may lack.
    state.gaSprachen.push_back(SprachEintrag{"slv", 2, state.gcProgPfad + "mvk_slv.lng", "Slovenščina", 0, true});
    for (const int reply : {IDNO, IDYES}) {
        // The reply is what the message box returns, so the question is answered no on the first
        // pass and yes on the second.
        answer = reply;
        boxes.clear();
        SetModalDialogDriver([](DialogWindow& d) {
            auto& dlg = dynamic_cast<DlgSprache&>(d);
            EXPECT_TRUE(MissingLayoutIds(dlg).empty());
            // The list keeps its scroll bar even with three rows.
            auto* list = qobject_cast<QAbstractScrollArea*>(widgetOf(*dlg.oDCComChoose));
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            // Row numbers start at 1, so the item count selects the appended language.
            dlg.oDCComChoose->CurrentItemNo(dlg.oDCComChoose->ItemCount());
            // A double click on the row accepts it like the button.
            SendMessage(dlg.Handle(), WM_COMMAND, (2u << 16) | 103u, 0);
        });
        shell->proSprache();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].find("\n\n"), std::string::npos); // English in use: text 2 alone
    }
    // Only the state after both passes is checked: after the yes answer, the language is slv.
    EXPECT_EQ(state.gcSprache, "slv");
}

TEST(DlgUrheberText, BlocksNoticeAndWrapping)
{
    // The unset texts stay "-", so any label the builder took from a wrong index would show up in
    // the comparison.
    std::vector<std::string> texts(17, "-");
    texts[3] = "Version of #";
    texts[4] = "System";
    texts[5] = "Free";
    texts[12] = "Load";
    texts[13] = "Program";
    texts[14] = "User";
    texts[15] = "Data";
    texts[16] = "Total";
    UrheberDaten d;
    d.cProgrammOrdner = "/Opt/Morvaskel/";
    d.cUserPfad = "/home/u/.local/share/morvaskel/";
    d.cDllVersion = "Pravix 3.2";
    d.fGraphicsVersion = 12.05;
    d.cRuntimeName = "Qt";
    d.nVoVersion = 28;
    d.cSystem = "Linux 6.1";
    // 2048 × 1024 + 600 divided by 1024 is about 2048.59, which is shown as 2049 KB; the free
    // memory, 1024 × 1024, gives exactly 1024 KB.
    d.fMemTotal = 2048.0 * 1024 + 600; // rounds to 2049 KB
    d.fMemAvail = 1024.0 * 1024;
    // 49.6 is shown as 50%.
    d.fMemLoad = 49.6;
    d.cDisclaimer = "first line\r\nSecond line stays exactly as it is, even beyond fifty columns, Pravix.\r\n"
                    "Pravix is provided as it is. Pravix comes without any warranty of any kind whatsoever.";
    const std::string text = DlgUrheber::urheberText(texts, d);
    // In the expected text the "#" label gets the name of each component, and the data folder is
    // the user folder plus "UserData/". The disclaimer's first line is dropped and its second kept
    // as it is, past fifty columns. The third has Pravix replaced by the program's name and is
    // wrapped: adding " without" would take its first line from 47 to 55 characters.
    const std::string expected =
        "Program:\r\n\t/Opt/Morvaskel/\r\n"
        "User:\r\n\t/home/u/.local/share/morvaskel/\r\n"
        "Data:\r\n\t/home/u/.local/share/morvaskel/UserData/\r\n"
        "Version of Pravix:\r\n\tPravix 3.2\r\n"
        "Version of Sorvenda:\r\n\t12.05 Qt 28\r\n"
        "System:\r\n\tLinux 6.1\r\n"
        "Total:\r\n\t2049 KB\r\n"
        "Free:\r\n\t1024 KB\r\n"
        "Load:\r\n\t50%\r\n"
        "\r\n"
        "Second line stays exactly as it is, even beyond fifty columns, Pravix.\r\n"
        "Morvaskel is provided as it is. Morvaskel comes\r\n"
        "without any warranty of any kind whatsoever.";
    EXPECT_EQ(text, expected);
}

TEST_F(ShellTest, ADoubleClickOnARowOfTheLanguageChooserChoosesThatLanguage)
{
    starte();
    ASSERT_EQ(state.gcSprache, "eng");
    int deutsch = 0;
    // The row number starts at 1, so 0 after the loop means German is missing from the list.
    for (size_t i = 0; i < state.gaSprachen.size(); ++i)
        if (state.gaSprachen[i].cCode == "ger")
            deutsch = static_cast<int>(i + 1);
    ASSERT_GT(deutsch, 0);
    const auto doppelklick = [this](int row) {
        SetModalDialogDriver([row](DialogWindow& d) {
            auto& dlg = dynamic_cast<DlgSprache&>(d);
            auto* list = qobject_cast<QListWidget*>(widgetFromHwnd(dlg.oDCComChoose->Handle()));
            if (list == nullptr) {
                ADD_FAILURE() << "the chooser's list is no list widget";
                dlg.EndDialog(0);
                return;
            }
            // The list widget's items start at 0, one less than the chooser's row numbers.
            const QPoint p = list->visualItemRect(list->item(row - 1)).center();
            // What the window system delivers for a double click: press, release, double click, release.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, p);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, p);
            EXPECT_FALSE(dlg.IsVisible()) << "the double click ends the dialog";
            if (dlg.IsVisible())
                dlg.EndDialog(0);
        });
        shell->proSprache();
        // The driver is cleared after each use, so each double click is handled by its own driver
        // only.
        SetModalDialogDriver(nullptr);
    };
    // Another row: chosen as with the accept button, the shell switches.
    const std::string englisch = shell->menueText("MENUE1_1_1");
    doppelklick(deutsch);
    EXPECT_EQ(state.gcSprache, "ger");
    // A changed menu text shows that the shell has switched its labels to the new language.
    EXPECT_NE(shell->menueText("MENUE1_1_1"), englisch); // relabelled
    // The row of the language in use: the dialog ends and nothing changes.
    doppelklick(deutsch);
    EXPECT_EQ(state.gcSprache, "ger");
    // No message box appears in either double click.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ShellTest, TheAboutWindowShowsItsTextAndOpensTheHomePageByLanguage)
{
    starte();
    SetModalDialogDriver([](DialogWindow& d) {
        auto& dlg = dynamic_cast<DlgUrheber&>(d);
        EXPECT_TRUE(MissingLayoutIds(dlg).empty());
        EXPECT_EQ(dlg.oDCText1->Caption(), "Morvaskel");
        EXPECT_EQ(dlg.oDCText2->Caption(), "Version 7.01");
        EXPECT_NE(dlg.oDCMultiLineEdit->TextValue().find("Version of Pravix:\r\n\t"), std::string::npos);
        dlg.oCCUrheberInternet->Click();
        dlg.oCCUrheberEmail->Click();
        dlg.oCCUrheberOk->Click();
    });
    shell->hilUrheberHinweis();
    // The language is switched only after the window has closed, so the page opened during the
    // dialog is the English one, while heimSeite now gives the German one.
    state.gcSprache = "ger";
    EXPECT_NE(DlgUrheber::heimSeite().find("home.de.htm"), std::string::npos);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0].find("home.en.htm"), std::string::npos);
    // The second opened link is the mail link, started by the e-mail button.
    EXPECT_EQ(opened[1].rfind("mailto:", 0), 0u);
}

} // namespace

namespace {

TEST_F(ShellTest, TheFileToolsSearchButtonsFillTheFieldsFromTheFileAndFolderDialogs)
{
    starte();
    const std::string bin = userPfad() + "bin/";
    std::filesystem::create_directories(bin);
    writeFile(bin + "viewer", "#!/bin/sh\n");
    const std::string out = userPfad() + "Out";
    std::filesystem::create_directories(out);
    std::vector<std::string> seen;
    SetFileDialogDriver([&](FileDialogView& v) {
        seen.push_back(v.Directory() + (v.IsFolderDialog() ? " folder " : " file ") + v.Caption());
        // The driver answers both dialog kinds: the folder dialog gets the Out folder and the file
        // dialog gets the viewer program.
        v.Choose({v.IsFolderDialog() ? out : bin + "viewer"});
        v.Accept();
    });
    SetModalDialogDriver([&](DialogWindow& d) {
        auto& dlg = dynamic_cast<DlgEditor&>(d);
        // The file dialog is expected to start in the folder of the field's current text, even
        // though that file does not exist.
        dlg.oDCEditText->TextValue(bin + "other");
        dlg.oCCButSuchTextEd->Click();
        EXPECT_EQ(dlg.oDCEditText->TextValue(), bin + "viewer");
        dlg.oCCButSuchProtoPath->Click();
        EXPECT_EQ(dlg.oDCEditProto->TextValue(), out + "/"); // case kept, "/" added
        dlg.EndDialog(0);
    });
    shell->proEditorEinstellen();
    SetFileDialogDriver(nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], bin + " file Morvaskel -- Program that shows text files");
    // The folder dialog starts in the user folder's UserData folder.
    EXPECT_EQ(seen[1], userPfad() + "UserData/ folder Morvaskel -- Folder of the protocol file");
}

} // namespace

namespace {

TEST_F(ShellTest, GetFolderStartsInTheProtocolFolderAndReturnsTheChoiceWithASlash)
{
    starte();
    const std::string proto = userPfad() + "Proto/";
    std::filesystem::create_directories(proto);
    std::filesystem::create_directories(userPfad() + "Out");
    state.gcPfadProto = proto;
    std::string start, caption;
    SetFileDialogDriver([&](FileDialogView& v) {
        start = v.Directory();
        caption = v.Caption();
        v.Choose({userPfad() + "Out"});
        v.Accept();
    });
    EXPECT_EQ(shell->getFolder(), userPfad() + "Out/");
    // The dialog opens in the protocol folder set in the state above.
    EXPECT_EQ(start, proto);
    EXPECT_EQ(caption, "Morvaskel -- Choose a folder");
    SetFileDialogDriver([](FileDialogView& v) { v.Reject(); });
    // A rejected folder dialog gives an empty string.
    EXPECT_EQ(shell->getFolder(), "");
    SetFileDialogDriver(nullptr);
}

} // namespace

#include <QApplication>

namespace {

TEST_F(ShellTest, ClickingIntoAColourFieldOpensTheColourChoiceForItsSlot)
{
    starte();
    std::vector<COLORREF> offered;
    SetColorDialogDriver([&](COLORREF& c) {
        offered.push_back(c);
        c = RGB(1, 2, 3);
        return true;
    });
    SetModalDialogDriver([&](DialogWindow& d) {
        auto& dlg = dynamic_cast<DlgFarben&>(d);
        Event focus(WM_COMMAND, 0, 0);
        // Field index 1 is slot 2, since farbe counts from 1, and its starting colour is
        // kFarbenStandard[1].
        focus.pControl = dlg.oDCFarbFeld[1];
        focus.lGotFocus = true;
        dlg.EditFocusChange(focus);
        QApplication::processEvents(); // the choice opens from the event loop
        // After a choice, focus goes to the accept button, unless the dialog has already ended.
        EXPECT_TRUE(dlg.oCCFarbWeiter->HasFocus() || !dlg.IsVisible());
        EXPECT_EQ(dlg.farbe(2), RGB(1, 2, 3));
        focus.lGotFocus = false; // losing the focus opens nothing
        dlg.EditFocusChange(focus);
        QApplication::processEvents();
        dlg.oCCFarbWeiter->Click();
    });
    shell->proFarbenEinstellen();
    SetColorDialogDriver(nullptr);
    // A single offered colour shows that the focus loss opened no second choice.
    EXPECT_EQ(offered, std::vector<COLORREF>{kFarbenStandard[1]});
    EXPECT_EQ(state.gaFarben[1], RGB(1, 2, 3));
}

} // namespace
