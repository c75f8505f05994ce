// Every window the program opens, as a user sees it under a framing window manager (twm on Xvfb,
// ctest test views_every_window_xvfb), in German and in English: the shell with the tools window,
// the message service's error, success and notice boxes, the modal error, warning, question and
// information boxes, the shell's dialogs, the six operation dialogs with their results, the output
// dialog in its four modes, the three maps and the window that shows the protocol file. Each must
// be framed by the window manager and shown whole: every control inside the client area, every text
// inside its control. A picture of each, frame included, is kept in
// build/tests/views/artifacts/windows/<language>/. Also: paths typed into the tools window's file
// dialogs with the pointer inside the dialog.
#include "tests/common/realInput.h"
#include "tests/common/require.h"
#include "tests/common/wholeWindow.h"
#include "tests/views/viewsWindowFixture.h"
#include "views/cawFenster.h"
#include "views/dlgFenOut.h"
#include "views/fensterFabrik.h"

#include "platform/gui/handle_qt.h"
#include "shell/dlgSprache.h"

#include <QCursor>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest-spi.h>

#include <memory>

namespace {

class EveryWindow : public ViewsWindowTest {
protected:
    // Looks at one window: framed with a caption, whole, and its picture kept. A dialog with an
    // owner gets its caption too (desktop window managers give one; twm is told to by its settings).
    // The frame is the one the X server has now; the picture is taken of it and must hold more than
    // the client area. The frame is waited for at most rahmenMs.
    void pruefe(QWidget* w, const std::string& name, int rahmenMs = wholeWin::kGuardMs)
    {
        ASSERT_NE(w, nullptr) << name;
        ++gesehen;
        w->raise();
        const wholeWin::Frame r = wholeWin::waitForFrame(w, rahmenMs);
        EXPECT_FALSE(r.outer.isNull()) << name << ": no frame from the window manager";
        EXPECT_TRUE(r.hasCaption()) << name << ": no caption from the window manager";
        if (!r.outer.isNull()) {
            const QImage bild = wholeWin::grabFramed(w, r);
            std::filesystem::create_directories(ordner);
            bild.save(QString::fromStdString(ordner + name + ".png"));
            EXPECT_EQ(bild.size(), r.outer.size()) << name;
            EXPECT_GT(bild.height(), w->height()) << name << ": the picture holds no frame";
            EXPECT_GT(bild.width(), w->width()) << name << ": the picture holds no frame";
        }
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
            pruefe(box, name);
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
            pruefe(widgetFromHwnd(d.Handle()), name);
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

    // The validity map stays above the view's status row and buttons: from the top of its close
    // button down to the bottom edge the screen shows none of the map's mesh colours (blue and
    // green at their full, red at none).
    void karteUeberDerLeiste(CawFenster& ansicht)
    {
        QWidget* w = widgetFromHwnd(ansicht.Handle());
        ASSERT_NE(ansicht.element(0), nullptr);
        const QWidget* schliessen = widgetFromHwnd(ansicht.element(0)->Handle());
        ASSERT_NE(schliessen, nullptr);
        const int oben = schliessen->mapTo(w, QPoint(0, 0)).y() - 1;
        const QPoint links = w->mapToGlobal(QPoint(0, oben));
        const QImage leiste = w->screen()->grabWindow(0, links.x(), links.y(), w->width(), w->height() - oben).toImage();
        int karte = 0;
        for (int y = 0; y < leiste.height(); ++y)
            for (int x = 0; x < leiste.width(); ++x) {
                const QRgb p = leiste.pixel(x, y);
                karte += qRed(p) < 30 && qBlue(p) > 200 && qGreen(p) > 150 ? 1 : 0;
            }
        EXPECT_EQ(karte, 0) << sprache << ": the validity map runs over the status row and buttons";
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
    // Each map view is opened (a start without a file only opens it) and framed before its map is
    // drawn: a frame that came during the long run would leave the map drawn for the size the
    // window had before (the view does not draw again while it runs).
    for (const char* karte : {"GITTER", "POLY", "SHIFT"}) {
        tools->button(std::string("BUT") + karte + "START")->Click();
        WerkzeugFenster* ansicht = nullptr;
        ASSERT_TRUE(shell->winGet(karte, ansicht)) << karte;
        EXPECT_FALSE(wholeWin::waitForFrame(widgetFromHwnd(ansicht->fenster()->Handle())).isNull()) << karte;
        waehle(std::string("BUT") + karte + "OPEN", user("n.gsb"));
        tools->button(std::string("BUT") + karte + "START")->Click();
        ProcessPendingMessages();
    }
    // The notice of the starts goes once the window manager has handled its showing (one that
    // handles the showing of a box already withdrawn maps it all the same, outside any frame).
    ASSERT_TRUE(wholeWin::windowManagerCaughtUp());
    state.goDlgMsg->hideHinweis();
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
            if (row.cName == "mvk_Scopes")
                karteUeberDerLeiste(*dynamic_cast<CawFenster*>(row.oWindow));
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

        // The protocol file in the program's own window (the desktop cannot show it here).
        SetDesktopOpenHandler([](const std::string&) { return false; });
        shell->Commands().Call("PRODATEIBEARBPROTO");
        ASSERT_NE(tools->protokollFenster(), nullptr);
        pruefe(widgetFromHwnd(tools->protokollFenster()->Handle()), "protocol_file");
        tools->protokollFenster()->EndWindow();
    }
    EXPECT_EQ(gesehen, 2 * (1 + 9 + 3 + 4 + 8 + 1));
    std::string liste;
    for (const std::string& m : maengel)
        liste += m + "\n";
    EXPECT_TRUE(maengel.empty()) << liste;
}

// A result dialog is a top-level window of its own: a window manager gives it its caption and
// close box. The output dialog belongs to the shell: modal, centred on it, framed, and its buttons
// show below its list at once, as far from the bottom edge as in the dialog without a list.
TEST_F(EveryWindow, OutputAndResultDialogsAreFramedAndWholeUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R views_every_window_xvfb)";
    sprache = "english";
    ordner = std::string(MVK_BINARY_DIR) + "/tests/views/artifacts/windows/";
    // Each button's distance from the bottom edge of the client area.
    auto abstaendeUnten = [](const QWidget* ausgabe) {
        std::vector<int> unten;
        for (const QPushButton* b : ausgabe->findChildren<QPushButton*>())
            unten.push_back(ausgabe->height() - (b->mapTo(ausgabe, QPoint(0, 0)).y() + b->height()));
        return unten;
    };
    std::vector<int> ohneListe; // no results yet: the dialog without a list
    SetModalDialogDriver([&](DialogWindow& d) {
        EXPECT_TRUE(dynamic_cast<DlgFenOut&>(d).eintraege().empty());
        QWidget* ausgabe = widgetFromHwnd(d.Handle());
        pruefe(ausgabe, "output_without_rows");
        ohneListe = abstaendeUnten(ausgabe);
        d.EndDialog(0);
    });
    shell->Commands().Call("PRODRUCKERG");
    SetModalDialogDriver(nullptr);
    ASSERT_EQ(ohneListe.size(), 3u);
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
    EXPECT_EQ(ergebnis->windowHandle()->transientParent(), nullptr);

    QWidget* schale = widgetFromHwnd(shell->Handle());
    const wholeWin::Frame schalenRahmen = wholeWin::waitForFrame(schale);
    ASSERT_FALSE(schalenRahmen.outer.isNull());
    for (const char* befehl : {"PRODRUCKFEN", "PRODRUCKERG"}) {
        SCOPED_TRACE(befehl);
        QWidget* ausgabe = nullptr;
        int buttonsInside = 0, abstandOben = -1;
        std::vector<int> unten;
        wholeWin::Frame r;
        SetModalDialogDriver([&](DialogWindow& d) {
            ausgabe = widgetFromHwnd(d.Handle());
            EXPECT_EQ(d.Owner(), shell.get());
            EXPECT_EQ(ausgabe->windowHandle()->transientParent(), schale->windowHandle());
            EXPECT_EQ(QApplication::activeModalWidget(), ausgabe);
            pruefe(ausgabe, std::string("output_") + befehl);
            r = wholeWin::frameNow(ausgabe);
            for (const QPushButton* b : ausgabe->findChildren<QPushButton*>()) {
                const QRect in(b->mapTo(ausgabe, QPoint(0, 0)), b->size());
                buttonsInside += ausgabe->rect().contains(in) ? 1 : 0;
            }
            unten = abstaendeUnten(ausgabe);
            // The list's last row and the button row.
            int listeUnten = 0;
            for (const QAbstractButton* b : ausgabe->findChildren<QCheckBox*>())
                listeUnten = std::max(listeUnten, b->mapTo(ausgabe, QPoint(0, b->height())).y());
            abstandOben = ausgabe->findChildren<QPushButton*>().front()->mapTo(ausgabe, QPoint(0, 0)).y() - listeUnten;
            d.EndDialog(0);
        });
        shell->Commands().Call(befehl);
        SetModalDialogDriver(nullptr);
        ASSERT_NE(ausgabe, nullptr);
        EXPECT_EQ(buttonsInside, 3); // Help, Cancel and Output
        EXPECT_EQ(unten, ohneListe) << "the buttons moved against the bottom edge";
        EXPECT_GE(abstandOben, 0) << "the buttons cover the list";
        // Centred on the shell (the frames' middles within a few pixels).
        ASSERT_FALSE(r.outer.isNull());
        EXPECT_NEAR(r.outer.center().x(), schalenRahmen.outer.center().x(), 12);
        EXPECT_NEAR(r.outer.center().y(), schalenRahmen.outer.center().y(), 24);
    }
    std::string liste;
    for (const std::string& m : maengel)
        liste += m + "\n";
    EXPECT_TRUE(maengel.empty()) << liste;
}

// The frame check itself: a window the window manager does not frame fails it, and a window shown
// again is looked at only once the window manager has framed it anew.
TEST_F(EveryWindow, FrameCheckRefusesAWindowWithoutFrameUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R views_every_window_xvfb)";
    QWidget ohne(nullptr, Qt::Window | Qt::X11BypassWindowManagerHint);
    ohne.resize(200, 100);
    ohne.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ohne, wholeWin::kGuardMs));
    // The window manager has handled everything before a window shown after this one: it has not
    // framed this one.
    ASSERT_TRUE(wholeWin::windowManagerCaughtUp());
    EXPECT_TRUE(wholeWin::frameNow(&ohne).isNull());
    // The check every window goes through fails on it, for want of a frame and of a caption.
    ::testing::TestPartResultArray gemeldet;
    {
        const ::testing::ScopedFakeTestPartResultReporter abfangen(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &gemeldet);
        ordner = std::string(MVK_BINARY_DIR) + "/tests/views/artifacts/unframed/";
        std::filesystem::remove_all(ordner);
        pruefe(&ohne, "unframed", 0);
    }
    std::string texte;
    for (int i = 0; i < gemeldet.size(); ++i)
        texte += std::string(gemeldet.GetTestPartResult(i).message()) + "\n";
    EXPECT_NE(texte.find("unframed: no frame from the window manager"), std::string::npos) << texte;
    EXPECT_NE(texte.find("unframed: no caption from the window manager"), std::string::npos) << texte;
    EXPECT_FALSE(std::filesystem::exists(ordner + "unframed.png")) << "a picture without frame was kept";

    QWidget mit(nullptr, Qt::Window);
    mit.setWindowTitle(QStringLiteral("Framed"));
    mit.resize(200, 100);
    for (int mal = 0; mal < 3; ++mal) {
        SCOPED_TRACE(mal);
        mit.show();
        const wholeWin::Frame r = wholeWin::waitForFrame(&mit);
        ASSERT_FALSE(r.outer.isNull());
        EXPECT_TRUE(r.hasCaption()) << "a caption";
        const QImage bild = wholeWin::grabFramed(&mit, r);
        EXPECT_EQ(bild.size(), r.outer.size());
        mit.hide();
        EXPECT_TRUE(wholeWin::frameNow(&mit).isNull()); // hidden: no frame to look at
    }
}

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
        std::string imFeld; // the dialog's name field when the keys were taken
        SetFileDialogDriver([&](FileDialogView& v) {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            EXPECT_TRUE(wholeWin::waitForFrame(dialog));
            // The pointer inside the dialog, below the name field, where its completion list opens.
            const QPoint zeiger = edit->mapToGlobal(QPoint(edit->width() / 2, edit->height() + edit->height() / 2 + 8));
            EXPECT_TRUE(wholeWin::frameNow(dialog).outer.contains(zeiger));
            QCursor::setPos(zeiger);
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog, wholeWin::kGuardMs))
                << "the window manager gave the dialog no focus";
            // On a busy machine the X server can lose a key typed this way (the completion list
            // opening and closing under the pointer takes and gives back the keyboard): once the
            // toolkit has handled every key typed, the name field shows what came; where a key is
            // missing the path is typed again (over the selected text), until the field holds it
            // or the guard time has passed.
            QElapsedTimer wache;
            wache.start();
            while (!getippt && wache.elapsed() < wholeWin::kGuardMs) {
                edit->setFocus();
                if (!QTest::qWaitFor([&] { return edit->hasFocus(); }, wholeWin::kGuardMs))
                    break;
                edit->selectAll();
                if (!xType(QString::fromStdString(f.getippt)) || !xInputHandled())
                    break;
                getippt = edit->text().toStdString() == f.getippt;
            }
            getippt = getippt && xdotool({"key", "Return"}) && xInputHandled();
            // Until the dialog has taken the keys: it closes, or it warns and stays open (a busy
            // machine can take a while to hand the keys on).
            if (getippt)
                (void)QTest::qWaitFor([&] { return !v.IsOpen() || boxes.size() > boxenVorher; },
                                      wholeWin::kGuardMs);
            offenGeblieben = v.IsOpen();
            imFeld = edit->text().toStdString();
            if (v.IsOpen())
                v.Reject();
        });
        tools->button(f.knopf)->Click();
        SetFileDialogDriver(nullptr);
        ASSERT_TRUE(getippt) << "the name field did not take the path typed (last: \"" << imFeld << "\")";
        if (f.gewaehlt.empty()) {
            EXPECT_TRUE(offenGeblieben);
            ASSERT_GT(boxes.size(), boxenVorher) << "a warning";
            EXPECT_NE(boxes.back().find("Fehlt"), std::string::npos) << boxes.back();
            EXPECT_EQ(feld(f.feld), vorher);
        } else {
            EXPECT_FALSE(offenGeblieben) << "name field: " << imFeld;
            EXPECT_EQ(feld(f.feld), f.gewaehlt);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(user("Tief/Ziel.gsa"))); // a target choice creates no file
}

