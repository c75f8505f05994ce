// The maps and the output dialog as a user reaches them: the tools window starts the shift map and
// its stop button stops it while it draws; the validity map is drawn in full; the tools window's
// save-results button opens the output dialog, which saves both maps as 1000 x 1000 BMP files drawn
// by the views themselves on the memory canvas.
#include "tests/tools/toolsWindowFixture.h"
#include "tools/windowText.h"
#include "views/cawFenster.h"
#include "views/cawPoly.h"
#include "views/dlgFenOut.h"
#include "views/fensterFabrik.h"
#include "views/prnMemGraph.h"

#include "platform/gui/window_qt.h"

#include <QImage>
#include <QLabel>
#include <QTimer>

namespace {

class NutzerWeg : public ToolsWindowTest {
protected:
    void SetUp() override
    {
        ToolsWindowTest::SetUp();
        fensterFabrikenAnmelden();
        DlgFenOut::anmelden();
        DlgFenOut::setWarten([](int) {});
    }
    void TearDown() override
    {
        DlgFenOut::setWarten(nullptr);
        WinShell::setAusgabeDialog(nullptr);
        ToolsWindowTest::TearDown();
    }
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
