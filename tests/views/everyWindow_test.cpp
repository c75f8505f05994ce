// Every window the program opens, as a user sees it under a framing window manager (twm on Xvfb,
// ctest test views_every_window_xvfb), in German and in English: the shell with the tools window,
// the message service's error, success and notice boxes, the modal error, warning, question and
// information boxes, the shell's dialogs, the six operation dialogs with their results, the output
// dialog in its four modes and the three maps. Each must be framed by the window manager and
// shown whole: every control inside the client area, every text inside its control. A picture of
// each, frame included, is kept in build/tests/views/artifacts/windows/<language>/. Also: paths typed
// into the tools window's file dialogs with the pointer inside the dialog.
#include "tests/common/require.h"
#include "tests/common/wholeWindow.h"
#include "tests/views/viewsWindowFixture.h"
#include "views/dlgFenOut.h"
#include "views/fensterFabrik.h"

#include "platform/gui/handle_qt.h"
#include "shell/dlgSprache.h"

#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>


namespace {

class EveryWindow : public ViewsWindowTest {
protected:
    // Looks at one window: framed with a caption, whole, and its picture kept. A modal dialog that
    // has an owner belongs to it (it stays above it); window managers may frame such a window
    // without caption (twm does), so only its frame is asked for.
    void pruefe(QWidget* w, const std::string& name, bool gehoertZumBesitzer = false)
    {
        ASSERT_NE(w, nullptr) << name;
        ++gesehen;
        w->raise();
        EXPECT_TRUE(wholeWin::waitForFrame(w)) << name << ": no frame from the window manager";
        if (!gehoertZumBesitzer) {
            EXPECT_TRUE(wholeWin::hasCaption(w)) << name << ": no caption from the window manager";
        }
        wholeWin::saveFramed(w, ordner + name + ".png");
        for (const std::string& m : wholeWin::cutOff(w))
            maengel.push_back(sprache + " " + name + ": " + m);
    }

    // A modal box of the platform (QMessageBox), looked at while it waits for the user, then
    // answered with its escape button.
    void modal(const std::string& name, const std::function<void()>& oeffne)
    {
        SetMessageBoxDriver(nullptr);
        bool da = false;
        QTimer suche;
        suche.setInterval(50);
        QObject::connect(&suche, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || da)
                return;
            da = true;
            suche.stop();
            pruefe(box, name, true);
            box->reject();
            if (box->isVisible())
                box->done(QMessageBox::No);
        });
        suche.start();
        oeffne();
        suche.stop();
        EXPECT_TRUE(da) << name << " never opened";
        SetMessageBoxDriver([this](const MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return answer;
        });
    }

    // A modal dialog of the program, looked at once it is up, then ended.
    void dialog(const std::string& name, const std::function<void()>& oeffne)
    {
        bool da = false;
        SetModalDialogDriver([&](DialogWindow& d) {
            da = true;
            pruefe(widgetFromHwnd(d.Handle()), name, d.Owner() != nullptr);
            d.EndDialog(0);
        });
        oeffne();
        SetModalDialogDriver(nullptr);
        EXPECT_TRUE(da) << name << " never opened";
    }

    void spracheWaehlen(const std::string& eintrag)
    {
        SetModalDialogDriver([eintrag](DialogWindow& d) {
            auto* chooser = dynamic_cast<DlgSprache*>(&d);
            ASSERT_NE(chooser, nullptr);
            for (int i = 1; i <= chooser->oDCComChoose->ItemCount(); ++i)
                if (chooser->oDCComChoose->GetItem(i) == eintrag)
                    chooser->oDCComChoose->CurrentItemNo(i);
            chooser->oCCChooseWeiter->Click();
        });
        shell->Commands().Call("PROSPRACHE");
        SetModalDialogDriver(nullptr);
        ProcessPendingMessages();
    }

    std::vector<std::string> maengel;
    std::string sprache;
    std::string ordner;
    int gesehen = 0;
};

} // namespace

TEST_F(EveryWindow, EachWindowIsShownWholeInBothLanguagesUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R views_every_window_xvfb)";
    // Results in all six operation dialogs and the three maps drawn.
    konvertiereSchneideImportiere();
    waehle("BUTBINARYOPEN", user("n.gsb"));
    waehle("BUTBINARYCREATE", user("b2a.gsa"));
    tools->button("BUTBINARYSTART")->Click();
    waehle("BUTEXPORTOPENQUELL", user("n.gsb"));
    waehle("BUTEXPORTCREATEZIEL", user("one.gsb"));
    setze("SLEEXPORTGITTER", "2");
    tools->button("BUTEXPORTSTART")->Click();
    waehle("BUTANALYSEOPEN", user("n.gsb"));
    tools->button("BUTANALYSESTART")->Click();
    for (const char* karte : {"GITTER", "POLY", "SHIFT"}) {
        waehle(std::string("BUT") + karte + "OPEN", user("n.gsb"));
        tools->button(std::string("BUT") + karte + "START")->Click();
        ProcessPendingMessages();
    }
    ASSERT_EQ(shell->winCount(), 9) << "six operation dialogs and three maps";

    for (const char* eintrag : {"Deutsch", "English"}) {
        spracheWaehlen(eintrag);
        sprache = std::string(eintrag) == "Deutsch" ? "german" : "english";
        SCOPED_TRACE(sprache);
        ordner = std::string(MVK_BINARY_DIR) + "/tests/views/artifacts/windows/" + sprache + "/";

        pruefe(widgetFromHwnd(shell->Handle()), "shell_with_tools");
        for (int n = 1; n <= shell->winCount(); ++n) {
            FensterEintrag row;
            ASSERT_TRUE(shell->winIndex(n, row));
            Window* w = row.oWindow->fenster();
            w->ToTop();
            pruefe(widgetFromHwnd(w->Handle()), row.cName);
        }

        // The message service: a long error as a truncated file gives it, a success, a notice.
        state.goDlgMsg->meldungFehler(shell->spr(1) + " The file is incomplete (100000 bytes): sub-grid 2 is cut "
                                      "off after node 1200 of 2400.<LF>" + user("n.gsb"));
        pruefe(widgetFromHwnd(state.goDlgMsg->boxFehler()->Handle()), "message_error");
        state.goDlgMsg->meldungErfolg(shell->spr(18));
        pruefe(widgetFromHwnd(state.goDlgMsg->boxErfolg()->Handle()), "message_success");
        state.goDlgMsg->meldungHinweis(shell->spr(11));
        pruefe(widgetFromHwnd(state.goDlgMsg->boxHinweis()->Handle()), "message_notice");
        state.goDlgMsg->hideFehler();
        state.goDlgMsg->hideErfolg();
        state.goDlgMsg->hideHinweis();

        // The modal boxes.
        modal("box_error", [&] { ErrorBox(shell->Handle(), shell->spr(1)).Show(); });
        modal("box_warning", [&] {
            TextBox(shell->Handle(), state.gcProgramm, shell->spr(19), MB_OK | MB_ICONEXCLAMATION).Show();
        });
        modal("box_question", [&] {
            TextBox(shell->Handle(), state.gcProgramm, shell->spr(11), MB_YESNO | MB_ICONQUESTION).Show();
        });
        modal("box_information", [&] { InfoBox(shell->Handle(), state.gcProgramm, shell->spr(17)).Show(); });

        // The shell's dialogs and the output dialog in its four modes.
        dialog("dialog_colours", [&] { shell->Commands().Call("PROFARBENEINSTELLEN"); });
        dialog("dialog_about", [&] { shell->hilUrheberHinweis(); });
        dialog("dialog_language", [&] { shell->Commands().Call("PROSPRACHE"); });
        dialog("dialog_editor", [&] { shell->proEditorEinstellen(); });
        dialog("output_print_windows", [&] { shell->Commands().Call("PRODRUCKFEN"); });
        dialog("output_save_windows", [&] { shell->Commands().Call("PROSPEICHFEN"); });
        dialog("output_print_results", [&] { shell->Commands().Call("PRODRUCKERG"); });
        dialog("output_save_results", [&] { shell->Commands().Call("PROSPEICHERG"); });
    }
    EXPECT_EQ(gesehen, 2 * (1 + 9 + 3 + 4 + 8));
    std::string liste;
    for (const std::string& m : maengel)
        liste += m + "\n";
    EXPECT_TRUE(maengel.empty()) << liste;
}

// The output dialog and a result dialog are top-level windows of their own: a window manager gives
// each its caption and close box, and the output dialog's buttons show below its list at once.
TEST_F(EveryWindow, OutputAndResultDialogsAreFramedAndWholeUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R views_every_window_xvfb)";
    sprache = "english";
    ordner = std::string(MVK_BINARY_DIR) + "/tests/views/artifacts/windows/";
    writeFile(user("n.gsb"), readFile(sample("nested.gsb")));
    waehle("BUTANALYSEOPEN", user("n.gsb"));
    tools->button("BUTANALYSESTART")->Click();
    waehle("BUTGITTEROPEN", user("n.gsb"));
    tools->button("BUTGITTERSTART")->Click();
    ProcessPendingMessages();
    ASSERT_EQ(shell->winCount(), 2);
    FensterEintrag analyse;
    ASSERT_TRUE(shell->winIndex(1, analyse));
    QWidget* ergebnis = widgetFromHwnd(analyse.oWindow->fenster()->Handle());
    pruefe(ergebnis, "result_dialog");

    for (const char* befehl : {"PRODRUCKFEN", "PRODRUCKERG"}) {
        SCOPED_TRACE(befehl);
        QWidget* ausgabe = nullptr;
        int buttonsInside = 0;
        SetModalDialogDriver([&](DialogWindow& d) {
            ausgabe = widgetFromHwnd(d.Handle());
            pruefe(ausgabe, std::string("output_") + befehl);
            for (const QPushButton* b : ausgabe->findChildren<QPushButton*>())
                buttonsInside += ausgabe->rect().contains(QRect(b->mapTo(ausgabe, QPoint(0, 0)), b->size())) ? 1 : 0;
            d.EndDialog(0);
        });
        shell->Commands().Call(befehl);
        SetModalDialogDriver(nullptr);
        ASSERT_NE(ausgabe, nullptr);
        EXPECT_EQ(buttonsInside, 3); // Help, Cancel and Output
    }
    std::string liste;
    for (const std::string& m : maengel)
        liste += m + "\n";
    EXPECT_TRUE(maengel.empty()) << liste;
}

namespace {

// Runs xdotool, which sends keys through the X server as a keyboard would, to the window that has
// the focus; the dialog follows every key while they come.
bool xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted(5000))
        return false;
    while (p.state() != QProcess::NotRunning)
        QTest::qWait(10);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// A full path typed into the file dialogs of the tools window (an NTv2 file choice and a target
// choice) with the pointer resting inside the dialog, where the name field's completion list opens:
// under twm the focus follows the pointer, and the keys come from the X server. The path typed is
// the file chosen; a path that is not one acceptable file is refused with a warning and the dialog
// stays open.
TEST_F(EveryWindow, PathsTypedWithThePointerInsideTheFileDialogsAreChosenUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R views_every_window_xvfb)";
    MVK_REQUIRE(mvkHaveProgram("xdotool"), "xdotool");
    std::filesystem::create_directories(user("Tief"));
    writeFile(user("n.gsb"), readFile(sample("nested.gsb")));
    writeFile(user("Tief/Gitter.gsb"), readFile(sample("nested.gsb")));
    writeFile(user("Tief/Gitter2.gsb"), readFile(sample("simple.gsb")));
    struct Fall {
        const char* knopf;
        const char* feld;
        std::string getippt;
        std::string gewaehlt; // the field afterwards; "" = refused, the dialog left open
    };
    const Fall faelle[] = {
        {"BUTANALYSEOPEN", "SLEANALYSEDATEI", user("Tief/Gitter.gsb"), user("Tief/Gitter.gsb")},
        {"BUTANALYSEOPEN", "SLEANALYSEDATEI", user("Tief/Fehlt.gsb"), ""},
        {"BUTBINARYCREATE", "SLEBINARYASCDATEI", user("Tief/Ziel.gsa"), user("Tief/Ziel.gsa")},
        {"BUTBINARYCREATE", "SLEBINARYASCDATEI", user("Fehlt/Ziel.gsa"), ""},
    };
    answer = IDYES; // replace the file chosen before
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.getippt);
        const std::string vorher = feld(f.feld);
        const size_t boxenVorher = boxes.size();
        bool offenGeblieben = false;
        bool getippt = false;
        SetFileDialogDriver([&](FileDialogView& v) {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(wholeWin::waitForFrame(dialog));
            // The pointer inside the dialog, below the name field, where its completion list opens.
            const QPoint zeiger = edit->mapToGlobal(QPoint(edit->width() / 2, edit->height() + edit->height() / 2 + 8));
            EXPECT_TRUE(dialog->frameGeometry().contains(zeiger));
            QCursor::setPos(zeiger);
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog)) << "the window manager gave the dialog no focus";
            edit->setFocus();
            edit->selectAll();
            getippt = xdotool({"type", "--delay", "25", QString::fromStdString(f.getippt)}) &&
                      xdotool({"key", "Return"});
            QTest::qWait(400);
            offenGeblieben = v.IsOpen();
            if (v.IsOpen())
                v.Reject();
        });
        tools->button(f.knopf)->Click();
        SetFileDialogDriver(nullptr);
        ASSERT_TRUE(getippt) << "xdotool could not type";
        if (f.gewaehlt.empty()) {
            EXPECT_TRUE(offenGeblieben);
            ASSERT_GT(boxes.size(), boxenVorher) << "a warning";
            EXPECT_NE(boxes.back().find("Fehlt"), std::string::npos) << boxes.back();
            EXPECT_EQ(feld(f.feld), vorher);
        } else {
            EXPECT_FALSE(offenGeblieben);
            EXPECT_EQ(feld(f.feld), f.gewaehlt);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(user("Tief/Ziel.gsa"))); // a target choice creates no file
}

