// The maps and the output dialog as a user reaches them: the tools window starts the shift map and
// its stop button stops it while it draws; the validity map is drawn in full; the tools window's
// save-results button opens the output dialog, which saves both maps as 1000 x 1000 BMP files drawn
// by the views themselves on the memory canvas.
#include "tests/common/realInput.h"
#include "tests/views/viewsWindowFixture.h"
#include "tools/windowText.h"
#include "views/cawFenster.h"
#include "views/cawPoly.h"
#include "views/dlgFenOut.h"
#include "views/fensterFabrik.h"
#include "views/prnMemGraph.h"

#include "platform/gui/window_qt.h"

#include "platform/gui/printing.h"
#include "shell/dlgSprache.h"

#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>

#include <sys/stat.h>

namespace {

class NutzerWeg : public ViewsWindowTest {
protected:
    CawFenster* ansicht(const std::string& id) const
    {
        WerkzeugFenster* w = nullptr;
        return shell->winGet(id, w) ? dynamic_cast<CawFenster*>(w) : nullptr;
    }
};

int zaehle(const QImage& bild, QColor farbe)
{
    int n = 0;
    for (int y = 0; y < bild.height(); y += 2)
        for (int x = 0; x < bild.width(); x += 2)
            n += QColor(bild.pixel(x, y)) == farbe;
    return n;
}

} // namespace

TEST_F(NutzerWeg, StopTheShiftMapThenSaveBothMapsFromTheToolsWindow)
{
    writeFile(user("n.gsb"), readFile(sample("nested.gsb")));
    waehle("BUTSHIFTOPEN", user("n.gsb"));
    // The user presses the shift map's stop button as soon as it can be pressed.
    QTimer stopp;
    QObject::connect(&stopp, &QTimer::timeout, [this] {
        auto* b = tools->button("BUTSHIFTSTOP");
        if (state.glBusy && b->IsEnabled())
            b->Click();
    });
    stopp.start(0);
    tools->button("BUTSHIFTSTART")->Click();
    stopp.stop();
    ProcessPendingMessages();
    CawFenster* shift = ansicht("SHIFT");
    ASSERT_NE(shift, nullptr);
    EXPECT_TRUE(shift->lauf().abbruch());
    EXPECT_FALSE(state.glStop);
    EXPECT_FALSE(state.glBusy);
    EXPECT_EQ(fehlerText(), fensterText(shift->aTexte(), 4)); // the stop notice
    EXPECT_EQ(shift->element(4)->TextValue(), "0 " + fensterText(shift->aTexte(), 6));
    EXPECT_TRUE(shift->IsEnabled());

    waehle("BUTPOLYOPEN", user("n.gsb"));
    tools->button("BUTPOLYSTART")->Click();
    ProcessPendingMessages();
    CawFenster* poly = ansicht("POLY");
    ASSERT_NE(poly, nullptr);
    EXPECT_FALSE(poly->lauf().abbruch());
    EXPECT_EQ(poly->element(4)->TextValue(), "19 " + fensterText(poly->aTexte(), 6));
    // The overlay texts let the map show through and centre their text in their 20-pixel band.
    EXPECT_EQ(poly->element(4)->GetStyle() & 0xFFFu, 0x20Du);
    EXPECT_NE(poly->element(4)->GetExStyle() & 0x20u, 0u);
    auto* band = qobject_cast<QLabel*>(widgetOf(*poly->element(4)));
    ASSERT_NE(band, nullptr);
    EXPECT_TRUE(band->alignment() & Qt::AlignVCenter);
    EXPECT_EQ(erfolgText(), ersetzeErstes(fensterText(poly->aTexte(), 3), user("n.gsb")));

    const std::string ordner = userPfad() + "aus";
    std::filesystem::create_directories(ordner);
    SetFileDialogDriver([ordner](FileDialogView& v) {
        v.Choose({ordner});
        v.Accept();
        if (v.IsOpen())
            v.Reject();
    });
    std::vector<std::string> gelistet;
    SetModalDialogDriver([&](DialogWindow& d) {
        auto* dlg = dynamic_cast<DlgFenOut*>(&d);
        ASSERT_NE(dlg, nullptr);
        for (const auto& e : dlg->eintraege())
            gelistet.push_back(e.cName);
        for (CheckBox* b : dlg->checkBoxen())
            b->Checked(true);
        dlg->selectWeiter();
    });
    sounds.clear();
    tools->button("BUTSPEICHERG")->Click();
    SetModalDialogDriver(nullptr);
    EXPECT_EQ(gelistet, (std::vector<std::string>{"mvk_Shifts", "mvk_Scopes"}));
    EXPECT_EQ(sounds.back(), "SystemAsterisk");
    const QImage scopes(QString::fromStdString(ordner + "/mvk_Scopes.bmp"));
    const QImage shifts(QString::fromStdString(ordner + "/mvk_Shifts.bmp"));
    ASSERT_EQ(scopes.size(), QSize(1000, 1000));
    ASSERT_EQ(shifts.size(), QSize(1000, 1000));
    EXPECT_GT(zaehle(scopes, QColor(0, 235, 255)), 1000); // sub-grid 1's fill
    EXPECT_GT(zaehle(shifts, QColor(160, 0, 0)), 100);    // the full map again, with its outlines
    EXPECT_FALSE(state.glBusy);
}

// A map view that is not visible puts out only the background, on a memory canvas too: its map and
// its counts wait until the window is shown.
TEST_F(NutzerWeg, HiddenViewDrawsOnlyTheBackgroundOnAMemoryCanvas)
{
    auto* poly = new CawPoly();
    GitterArray a;
    std::string fehler;
    ASSERT_TRUE(ladeGitterArray(sample("nested.gsb"), false, a, fehler)) << fehler;
    poly->lauf().setGitter(a);
    poly->lauf().setDatei(sample("nested.gsb"));
    const std::string zaehler = poly->element(3)->TextValue();
    state.gaFarben[3] = RGB(10, 20, 30);
    const std::string datei = userPfad() + "hidden.bmp";
    {
        PrnMemGraph canvas(poly);
        canvas.paintNew();
        canvas.getMemoryFile(datei);
    }
    QImage bild(QString::fromStdString(datei));
    ASSERT_EQ(bild.size(), QSize(1000, 1000));
    EXPECT_EQ(zaehle(bild, QColor(10, 20, 30)), 500 * 500); // nothing but the background
    EXPECT_EQ(poly->element(3)->TextValue(), zaehler);
    EXPECT_FALSE(state.glBusy);

    poly->Show();
    ProcessPendingMessages();
    {
        PrnMemGraph canvas(poly);
        canvas.paintNew();
        canvas.getMemoryFile(datei);
    }
    bild.load(QString::fromStdString(datei));
    EXPECT_GT(zaehle(bild, QColor(0, 235, 255)), 1000); // the map of the shown view
    EXPECT_EQ(poly->element(3)->TextValue(), "4 " + fensterText(poly->aTexte(), 5));
    poly->butBeenden();
    ProcessPendingMessages();
}

namespace {

// What shows that a file was written: its inode (a replace renames a new file over it), time and bytes.
std::string stand(const std::string& f)
{
    struct stat st {};
    if (::stat(f.c_str(), &st) != 0)
        return "missing";
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + readFile(f);
}

// The X screen as a PNG file beside the other pictures of the views' tests (only on an X server).
void bildschirm(const std::string& name)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // What the program asked of the X server so far is on the screen.
    EXPECT_TRUE(xInputHandled());
    std::filesystem::create_directories("views_artifacts");
    QScreen* s = QGuiApplication::primaryScreen();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->grabWindow(0).save(QString::fromStdString("views_artifacts/" + name)));
}

} // namespace

// A new user's run (also on an X server under a window manager, ctest -R views_user_run_xvfb): every
// operation runs, a sub-grid is imported into the extracted area, the language is switched there and
// back with all windows open (no file is written again, the import stays), and three ticked windows
// are printed into one PDF file.
TEST_F(NutzerWeg, LanguageSwitchesWithWindowsOpenAndAPrintOfThreeWindows)
{
    konvertiereSchneideImportiere();
    ASSERT_EQ(erfolgText().find(user("cut.gsb")) != std::string::npos, true) << erfolgText() << fehlerText();
    waehle("BUTANALYSEOPEN", user("cut.gsb"));
    tools->button("BUTANALYSESTART")->Click();
    waehle("BUTGITTEROPEN", user("cut.gsb"));
    tools->button("BUTGITTERSTART")->Click();
    waehle("BUTSHIFTOPEN", user("cut.gsb"));
    tools->button("BUTSHIFTSTART")->Click();
    ProcessPendingMessages();
    ASSERT_NE(ansicht("GITTER"), nullptr);
    ASSERT_NE(ansicht("SHIFT"), nullptr);

    uint16_t gitter = 0;
    ASSERT_NE(getntvgridcount(user("cut.gsb").c_str(), 0, &gitter), 0);
    const std::vector<std::string> dateien = {user("a2b.gsb"), user("cut.gsb"), user("n.gsb"), user("s.gsb")};
    std::vector<std::string> vorher;
    for (const std::string& f : dateien)
        vorher.push_back(stand(f));
    const std::string protokollVorher = protokoll();
    const std::string fehlerVorher = fehlerText();
    bildschirm("user_run_english.png");

    for (const char* sprache : {"Deutsch", "English"}) {
        SCOPED_TRACE(sprache);
        SetModalDialogDriver([sprache](DialogWindow& d) {
            auto* chooser = dynamic_cast<DlgSprache*>(&d);
            ASSERT_NE(chooser, nullptr);
            for (int i = 1; i <= chooser->oDCComChoose->ItemCount(); ++i)
                if (chooser->oDCComChoose->GetItem(i) == sprache)
                    chooser->oDCComChoose->CurrentItemNo(i);
            chooser->oCCChooseWeiter->Click();
        });
        shell->Commands().Call("PROSPRACHE");
        SetModalDialogDriver(nullptr);
        ProcessPendingMessages();
        EXPECT_EQ(state.gcSprache, std::string(sprache) == "Deutsch" ? "ger" : "eng");
        bildschirm(std::string("user_run_after_") + (std::string(sprache) == "Deutsch" ? "german" : "english") + ".png");
    }
    std::vector<std::string> nachher;
    for (const std::string& f : dateien)
        nachher.push_back(stand(f));
    EXPECT_EQ(nachher, vorher); // no file written again
    uint16_t gitterNachher = 0;
    ASSERT_NE(getntvgridcount(user("cut.gsb").c_str(), 0, &gitterNachher), 0);
    EXPECT_EQ(gitterNachher, gitter); // the imported sub-grid stays
    EXPECT_EQ(protokoll(), protokollVorher);
    EXPECT_EQ(fehlerText(), fehlerVorher); // no error from the switch

    // Print the analysis and both maps into one PDF file.
    const std::string pdf = userPfad() + "run.pdf";
    SetPrinterSetupDriver([pdf](PrintingDevice& d) {
        d.PdfFile(pdf);
        return true;
    });
    std::vector<std::string> gelistet;
    SetModalDialogDriver([&](DialogWindow& d) {
        auto* dlg = dynamic_cast<DlgFenOut*>(&d);
        ASSERT_NE(dlg, nullptr);
        for (size_t i = 0; i < dlg->eintraege().size() && i < dlg->checkBoxen().size(); ++i) {
            const std::string& name = dlg->eintraege()[i].cName;
            const bool drucken = name == "mvk_Analyse" || name == "mvk_Grids" || name == "mvk_Shifts";
            dlg->checkBoxen()[i]->Checked(drucken);
            if (drucken)
                gelistet.push_back(name);
        }
        dlg->selectWeiter();
    });
    tools->button("BUTDRUCKERG")->Click();
    SetModalDialogDriver(nullptr);
    SetPrinterSetupDriver(nullptr);
    EXPECT_EQ(gelistet.size(), 3u);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    std::filesystem::create_directories("views_artifacts");
    std::error_code ec;
    std::filesystem::copy_file(pdf, "views_artifacts/user_run_three_windows.pdf",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) {
        if (qgetenv("CI") == "true")
            FAIL() << "pdfinfo (poppler-utils) is missing";
        GTEST_SKIP() << "pdfinfo (poppler-utils) is missing";
    }
    QProcess info;
    info.start("pdfinfo", {QString::fromStdString(pdf)});
    info.waitForFinished(wholeWin::kGuardMs);
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(out);
    ASSERT_TRUE(m.hasMatch()) << out.toStdString();
    EXPECT_GE(m.captured(1).toInt(), 3); // every ticked window, none overwriting another
}
