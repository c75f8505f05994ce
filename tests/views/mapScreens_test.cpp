// The three maps in real windows: each view paints its map in PAINT on the window's backing bitmap
// (the long maps hand messages on once per mesh column while they draw), and the window shows it.
// The screen pictures are kept as test artifacts (views_artifacts/screen_*.png). The same tests run
// under xvfb-run with the xcb platform (a separate CTest entry, when xvfb-run is installed), where
// the picture is taken from the X screen.
#include "foundation/programState.h"
#include "graphics/windows/gChildAppWindow.h"
#include "platform/gui/handle_qt.h"
#include "platform/gui/windowPicture.h"
#include "tests/common/guardTime.h"
#include "tests/common/realInput.h"
#include "views/mapPaint.h"

#include "pravix.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

std::string sample(const std::string& name) { return std::string(MVK_SOURCE_DIR) + "/resources/samples/" + name; }

class KartenAnsichtFenster : public GChildAppWindow {
public:
    explicit KartenAnsichtFenster(KartenArt art) : GChildAppWindow(nullptr), lauf(art)
    {
        GitterArray a;
        std::string err;
        EXPECT_TRUE(ladeGitterArray(sample("nested.gsb"), art == KartenArt::Gitter, a, err)) << err;
        lauf.setGitter(a);
        lauf.setDatei(sample("nested.gsb"));
        Caption("Map");
    }
    void paint() override
    {
        KartenFenster f(lauf);
        f.lSichtbar = IsVisible();
        f.texte = {"Map", "", "", "", "grids", "meshes"};
        f.umgebung.timerStart = [this] { setTimer(333); };
        f.umgebung.timerStop = [this] { setTimer(0); };
        f.umgebung.controlsAusschalten = [this] { Disable(); };
        f.umgebung.controlsEinschalten = [this] { Enable(); };
        f.setGitterText = [this](const std::string& t) { gitterText = t; };
        f.setMaschenText = [this](const std::string& t) { maschenText = t; };
        const KartenPaintErgebnis e = kartenPaint(f, *_oGraphics, &welt);
        if (e.lGezeichnet)
            ++paints;
    }
    KartenLauf lauf;
    KartenWelt welt;
    std::string gitterText, maschenText;
    int paints = 0;
};

class MapScreens : public ::testing::TestWithParam<KartenArt> {
protected:
    void SetUp() override
    {
        resetProgramState();
        state.gaFarben[3] = RGB(200, 220, 240);
        state.gaFarben[4] = RGB(255, 255, 255);
        state.gnGradient = 15;
        state.gnGradDir = 7;
        setdllinit();
        setlanguage(2);
    }
    void TearDown() override { resetProgramState(); }
};

// Every message posted so far has been handled, repaint requests too: a mark posted behind them at
// the low priority of a repaint request comes after them. On an X server first what the server was
// asked and told meanwhile.
void handled()
{
    struct Marke : QObject {
        bool seen = false;
        bool event(QEvent* e) override
        {
            seen = seen || e->type() == QEvent::User;
            return QObject::event(e);
        }
    } marke;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        EXPECT_TRUE(xInputHandled());
    }
    QCoreApplication::postEvent(&marke, new QEvent(QEvent::User), Qt::LowEventPriority);
    EXPECT_TRUE(QTest::qWaitFor([&] { return marke.seen; }, wholeWin::kGuardMs));
}

const char* name(KartenArt art)
{
    return art == KartenArt::Gitter ? "subgrid" : art == KartenArt::Poly ? "validity" : "shift";
}

} // namespace

TEST_P(MapScreens, ViewPaintsItsMapInItsWindow)
{
    KartenAnsichtFenster view(GetParam());
    view.Size(SIZE{640, 560});
    view.Origin(POINT{60, 200});
    view.Show();
    // The run ends: the map drawn, the program no longer busy, the window's controls on again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.paints > 0 && !state.glBusy && view.IsEnabled(); },
                                wholeWin::kGuardMs));
    ASSERT_GE(view.paints, 1);
    EXPECT_FALSE(state.glBusy);
    EXPECT_TRUE(view.IsEnabled());
    // Showing the window paints the map once; the switches of the run do not start it again: once
    // what they set off has been handled, and what that set off in turn, no further drawing has
    // come (a drawing that starts itself again would have come twice more by then).
    handled();
    handled();
    EXPECT_LE(view.paints, 2) << view.paints;
    EXPECT_EQ(view.gitterText, "4 grids");
    EXPECT_GT(view.welt.fPixProGradX, 0.0); // the cursor read-out has the screen's world

    QWidget* w = widgetFromHwnd(view.Handle());
    ASSERT_NE(w, nullptr);
    const QImage bild = w->grab().toImage(); // what the window shows
    QDir().mkpath("views_artifacts");
    bild.save(QString("views_artifacts/screen_%1_%2.png").arg(name(GetParam()), QGuiApplication::platformName()));
    if (QGuiApplication::platformName() == "xcb" && w->screen()) {
        // The picture on the X screen, once the screen shows the window as it draws itself.
        EXPECT_TRUE(WaitForWindowOnScreen(view, wholeWin::kGuardMs)) << "the screen never showed the map window";
        w->screen()->grabWindow(w->winId()).save(QString("views_artifacts/screen_%1_xserver.png").arg(name(GetParam())));
    }
    if (GetParam() == KartenArt::Poly) {
        // A valid mesh of sub-grid 1 shows its fill colour on the screen.
        const Graphics& g = *view._oGraphics;
        const int x = static_cast<int>(whole(10.3 * g._fFactorX)) + g._nOriginX;
        const int y = bild.height() - 1 - (static_cast<int>(whole(49.3 * g._fFactorY)) + g._nOriginY);
        EXPECT_EQ(QColor(bild.pixel(x, y)), QColor(0, 235, 255));
        EXPECT_EQ(view.maschenText, "19 meshes");
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapScreens, ::testing::Values(KartenArt::Gitter, KartenArt::Poly, KartenArt::Shift));
