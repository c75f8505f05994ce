// A map window that something happens to while its long map draws: moved by the window system,
// covered and uncovered, dragged larger or smaller by the user, resized by the program's own
// placement. The drawing hands messages on once per mesh column; the test acts at chosen columns of
// the run (counted on that pulse) and ends the user's drags with the test clock. Afterwards the
// window shows its map whole and at one scale for the canvas it has: its surface, its client area
// and its saved GIF are those of the same map drawn again undisturbed in the same window, and nothing
// of the map lies in the band of the overlay controls along the bottom edge.
#include "graphics/windowPictures.h"
#include "platform/gdi/pixelBuffer.h"
#include "platform/gui/timerClock.h"
#include "platform/gui/window_qt.h"
#include "platform/gui/windowPicture.h"
#include "tests/common/wholeWindow.h"
#include "tests/graphics/testDevices.h"
#include "tests/views/gridRows.h"
#include "tests/views/viewsWindowFixture.h"
#include "tools/windowText.h"
#include "views/cawFenster.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <map>
#include <memory>
#include <sstream>

namespace {

enum class Karte { Gitter, Poly, Shift };

struct KartenKnoepfe {
    const char* id;
    const char* open;
    const char* start;
    const char* stop;
};

KartenKnoepfe knoepfe(Karte k)
{
    switch (k) {
    case Karte::Gitter: return {"GITTER", "BUTGITTEROPEN", "BUTGITTERSTART", ""};
    case Karte::Poly: return {"POLY", "BUTPOLYOPEN", "BUTPOLYSTART", "BUTPOLYSTOP"};
    case Karte::Shift: break;
    }
    return {"SHIFT", "BUTSHIFTOPEN", "BUTSHIFTSTART", "BUTSHIFTSTOP"};
}

// What is done to the window, at the column where the case acts.
enum class Ereignis {
    Verschoben,      // moved by the window system (the user's move)
    Verdeckt,        // covered by another window, then uncovered (its part exposed again)
    GroesserGezogen, // dragged larger by the user in two steps; the drag rests (test clock)
    KleinerGezogen,  // dragged smaller by the user; the drag rests (test clock)
    Platziert,       // made smaller by the program, as its placement does once the frame is known
};

const char* name(Ereignis e)
{
    switch (e) {
    case Ereignis::Verschoben: return "Moved";
    case Ereignis::Verdeckt: return "CoveredAndUncovered";
    case Ereignis::GroesserGezogen: return "DraggedLarger";
    case Ereignis::KleinerGezogen: return "DraggedSmaller";
    case Ereignis::Platziert: return "ResizedByPlacement";
    }
    return "";
}

// The pulse of a long map's drawing: every time the drawing hands messages on while the window's
// full repaint runs (once per mesh column), the column count grows by one and the action planned
// for that column runs. The columns go on counting through a repaint that follows.
class Spalten {
public:
    Spalten(std::function<CawFenster*()> fenster, std::map<int, std::function<void()>> plan)
        : _fenster(std::move(fenster)), _plan(std::move(plan))
    {
        _timer.setInterval(0);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            CawFenster* f = _fenster();
            if (f == nullptr || !f->isPaintingInFull() || !state.glBusy)
                return;
            ++_n;
            if (auto it = _plan.find(_n); it != _plan.end())
                it->second();
        });
        _timer.start();
    }
    int anzahl() const { return _n; }

private:
    std::function<CawFenster*()> _fenster;
    std::map<int, std::function<void()>> _plan;
    QTimer _timer;
    int _n = 0;
};

// Where two pictures differ: "" when they are equal.
std::string unterschied(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) {
        std::ostringstream s;
        s << "size " << a.width() << "x" << a.height() << " against " << b.width() << "x" << b.height();
        return s.str();
    }
    int n = 0, fx = -1, fy = -1;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFFu) != (b.pixel(x, y) & 0xFFFFFFu) && n++ == 0) {
                fx = x;
                fy = y;
            }
    if (n == 0)
        return "";
    std::ostringstream s;
    s << n << " pixels differ, the first at " << fx << "/" << fy << " (from the top left): " << std::hex
      << (a.pixel(fx, fy) & 0xFFFFFFu) << " against " << (b.pixel(fx, fy) & 0xFFFFFFu);
    return s.str();
}

// A colour of the maps: the hatch shades of the sub-grid map (255, 75 ... 195, the same), the meshes
// of the validity map (red 0, blue 255), the shift map's cells and legend (its blue-cyan-green-red
// ramp) and the outlines (160, 0, 0).
bool kartenFarbe(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return (r == 255 && g == b && g >= 75 && g <= 195) || (r == 0 && b == 255) || (r == 0 && g == 255) ||
           (b == 0 && r + g == 255) || (r == 160 && g == 0 && b == 0);
}

// Pixels of map colours in the bottom rows of a client-area picture.
int kartenFarbenUnten(const QImage& bild, int zeilen)
{
    int n = 0;
    for (int y = bild.height() - zeilen; y < bild.height(); ++y)
        for (int x = 0; x < bild.width(); ++x)
            n += kartenFarbe(bild.pixel(x, y)) ? 1 : 0;
    return n;
}

int kartenFarben(const QImage& bild)
{
    return kartenFarbenUnten(bild, bild.height());
}

// The band of the overlay controls along the bottom of the canvas: they are 20 pixels high and stand
// 2 pixels above the bottom edge. (The shift map's legend starts at the top of its 24-pixel overlay
// part, taken to whole legend units, so it may begin a pixel lower.)
constexpr int kBand = 22;

// What the window shows and what a saved picture of it holds.
struct Aufnahme {
    QImage flaeche;    // the window's surface
    QImage client;     // its client area: surface and overlay controls
    std::string gif;   // the bytes of its saved GIF (whole window)
};

class MapWindowEvents : public ViewsWindowTest {
protected:
    void SetUp() override
    {
        ViewsWindowTest::SetUp();
        TimerClock::UseManual(true);
        _datei = user("rows.gsb");
        schreibeGitterReihen(_datei);
    }

    CawFenster* ansicht(Karte k) const
    {
        WerkzeugFenster* w = nullptr;
        return shell->winGet(knoepfe(k).id, w) ? dynamic_cast<CawFenster*>(w) : nullptr;
    }

    // Opens the map's window at a known place and size without drawing (its first start with an
    // empty field shows the empty map), then chooses the file.
    CawFenster* oeffne(Karte k)
    {
        tools->button(knoepfe(k).start)->Click();
        ProcessPendingMessages();
        CawFenster* f = ansicht(k);
        if (f != nullptr) {
            f->Origin(POINT{120, 200});
            f->Size(SIZE{560, 520});
            ProcessPendingMessages();
        }
        waehle(knoepfe(k).open, _datei);
        answer = IDYES; // "read the file again?" when the same file is started again
        return f;
    }

    // Starts the map, with the plan run at its columns; returns the number of columns.
    int zeichne(Karte k, std::map<int, std::function<void()>> plan)
    {
        Spalten spalten([this, k] { return ansicht(k); }, std::move(plan));
        tools->button(knoepfe(k).start)->Click();
        const int n = spalten.anzahl();
        ruhe();
        return n;
    }

    // Every drag rested and every message handled.
    void ruhe()
    {
        ProcessPendingMessages();
        TimerClock::Advance(1000);
        ProcessPendingMessages();
    }

    Aufnahme aufnahme(CawFenster& f, const std::string& name)
    {
        Aufnahme a;
        a.flaeche = surfaceWidgetOf(f)->surface().copy();
        PixelBuffer p;
        EXPECT_TRUE(WindowPicture(f, false, p));
        a.client = imageOf(p);
        const std::string gif = userPfad() + name + ".gif";
        SAVEWIN2GIF(f, gif, true);
        a.gif = readFile(gif);
        EXPECT_FALSE(a.gif.empty()) << gif;
        return a;
    }

    // The window's picture now, against the same map drawn again undisturbed in the same window.
    void wieUngestoert(CawFenster& f)
    {
        const Aufnahme gestoert = aufnahme(f, "disturbed");
        f.farbenNeu();
        ruhe();
        const Aufnahme ungestoert = aufnahme(f, "undisturbed");
        EXPECT_EQ(unterschied(gestoert.flaeche, ungestoert.flaeche), "") << "surface";
        EXPECT_EQ(unterschied(gestoert.client, ungestoert.client), "") << "client area";
        EXPECT_TRUE(gestoert.gif == ungestoert.gif) << "the saved GIF differs";
        // The map is drawn, and nothing of it lies in the band of the overlay controls.
        EXPECT_GT(kartenFarben(gestoert.client), 5000);
        EXPECT_EQ(kartenFarbenUnten(gestoert.client, kBand), 0);
        EXPECT_EQ(kartenFarbenUnten(ungestoert.client, kBand), 0);
    }

    std::string _datei;
};

// The mesh columns of one whole drawing of the file: 57 sub-grids of 16 columns of meshes in the
// validity map, of 17 columns of cells in the shift map; the sub-grid map draws in one go.
int spaltenGanz(Karte k) { return k == Karte::Gitter ? 0 : k == Karte::Poly ? 57 * 16 : 57 * 17; }

struct Fall {
    Karte karte;
    Ereignis ereignis;
    int spalte; // the column where it happens (of 912 in the validity map, 969 in the shift map)
};

std::string fallName(const ::testing::TestParamInfo<Fall>& i)
{
    return std::string(i.param.karte == Karte::Poly ? "Validity" : "Shift") + name(i.param.ereignis) + "AtColumn" +
           std::to_string(i.param.spalte);
}

class MapWindowEventWhileDrawing : public MapWindowEvents, public ::testing::WithParamInterface<Fall> {};

} // namespace

TEST_P(MapWindowEventWhileDrawing, EndsWithTheMapDrawnWholeAsUndisturbed)
{
    const Fall fall = GetParam();
    CawFenster* f = oeffne(fall.karte);
    ASSERT_NE(f, nullptr);
    QWidget* w = widgetOf(*f);
    QWindow* fenster = w->windowHandle();
    ASSERT_NE(fenster, nullptr);
    const QSize vorher = w->size();
    std::unique_ptr<QWidget> decke;
    const int n = fall.spalte;
    std::map<int, std::function<void()>> plan;
    switch (fall.ereignis) {
    case Ereignis::Verschoben:
        plan[n] = [fenster] { fenster->setPosition(fenster->position() + QPoint(41, 27)); };
        plan[n + 2] = [] { TimerClock::Advance(250); };
        break;
    case Ereignis::Verdeckt:
        plan[n] = [&decke, w] {
            decke = std::make_unique<QWidget>();
            decke->setGeometry(QRect(w->mapToGlobal(QPoint(60, 40)), QSize(300, 260)));
            decke->show();
            decke->raise();
        };
        plan[n + 2] = [&decke, f] {
            decke->hide();
            const RECT teil{60, 40, 360, 300};
            InvalidateRect(f->Handle(), &teil, TRUE);
        };
        break;
    case Ereignis::GroesserGezogen:
        plan[n] = [fenster] { fenster->resize(fenster->size() + QSize(60, 40)); };
        plan[n + 1] = [fenster] { fenster->resize(fenster->size() + QSize(30, 30)); };
        plan[n + 3] = [] { TimerClock::Advance(250); };
        break;
    case Ereignis::KleinerGezogen:
        plan[n] = [fenster] { fenster->resize(fenster->size() - QSize(50, 70)); };
        plan[n + 3] = [] { TimerClock::Advance(250); };
        break;
    case Ereignis::Platziert:
        plan[n] = [f] {
            const SIZE s = f->Size();
            f->Size(SIZE{s.cx - 4, s.cy - 23});
        };
        break;
    }
    const int spalten = zeichne(fall.karte, plan);
    ASSERT_GT(spalten, n + 3) << "the drawing ended before the case acted";
    // A move, a cover and an uncover draw the map once. A new canvas size ends the drawing at the
    // next column or two (a drag once it rests), and the map is drawn once more, whole.
    if (fall.ereignis == Ereignis::Verschoben || fall.ereignis == Ereignis::Verdeckt) {
        EXPECT_EQ(spalten, spaltenGanz(fall.karte));
    } else {
        const int ende = spalten - spaltenGanz(fall.karte); // the column where the first drawing ended
        EXPECT_GT(ende, n) << spalten;
        EXPECT_LE(ende, n + 5) << spalten;
    }

    EXPECT_FALSE(state.glBusy);
    EXPECT_FALSE(state.glStop);
    EXPECT_TRUE(f->IsEnabled());
    EXPECT_FALSE(f->lauf().abbruch());
    // The run reports the map drawn, with the counts of the whole map.
    EXPECT_EQ(erfolgText(), ersetzeErstes(fensterText(f->aTexte(), 3), _datei));
    EXPECT_EQ(f->element(3)->TextValue(), "57 " + fensterText(f->aTexte(), 5));
    EXPECT_EQ(f->element(4)->TextValue(), "14592 " + fensterText(f->aTexte(), 6));
    if (fall.ereignis == Ereignis::Verschoben || fall.ereignis == Ereignis::Verdeckt)
        EXPECT_EQ(w->size(), vorher);
    else
        EXPECT_NE(w->size(), vorher);
    wieUngestoert(*f);
}

// Early, in the middle and near the end of a drawing (the validity map has 912 columns, the shift
// map 969).
INSTANTIATE_TEST_SUITE_P(Maps, MapWindowEventWhileDrawing,
                         ::testing::Values(Fall{Karte::Poly, Ereignis::Verschoben, 3},
                                           Fall{Karte::Poly, Ereignis::Verschoben, 600},
                                           Fall{Karte::Poly, Ereignis::Verdeckt, 3},
                                           Fall{Karte::Poly, Ereignis::Verdeckt, 450},
                                           Fall{Karte::Poly, Ereignis::GroesserGezogen, 2},
                                           Fall{Karte::Poly, Ereignis::GroesserGezogen, 450},
                                           Fall{Karte::Poly, Ereignis::GroesserGezogen, 900},
                                           Fall{Karte::Poly, Ereignis::KleinerGezogen, 300},
                                           Fall{Karte::Poly, Ereignis::Platziert, 2},
                                           Fall{Karte::Poly, Ereignis::Platziert, 700},
                                           Fall{Karte::Shift, Ereignis::Verschoben, 300},
                                           Fall{Karte::Shift, Ereignis::Verdeckt, 600},
                                           Fall{Karte::Shift, Ereignis::GroesserGezogen, 3},
                                           Fall{Karte::Shift, Ereignis::GroesserGezogen, 960},
                                           Fall{Karte::Shift, Ereignis::KleinerGezogen, 2},
                                           Fall{Karte::Shift, Ereignis::KleinerGezogen, 650},
                                           Fall{Karte::Shift, Ereignis::Platziert, 2},
                                           Fall{Karte::Shift, Ereignis::Platziert, 500}),
                         fallName);

// The shift map's window changes size while the validity map draws: it cannot draw then (the
// library is busy with the other map), and draws its map again, whole, once the run is over.
TEST_F(MapWindowEvents, AMapResizedWhileTheOtherMapDrawsIsDrawnAgainOnceTheProgramIsFree)
{
    CawFenster* shift = oeffne(Karte::Shift);
    ASSERT_NE(shift, nullptr);
    zeichne(Karte::Shift, {});
    EXPECT_EQ(shift->element(4)->TextValue(), "14592 " + fensterText(shift->aTexte(), 6));
    CawFenster* poly = oeffne(Karte::Poly);
    ASSERT_NE(poly, nullptr);
    poly->Origin(POINT{700, 200});
    const SIZE vorher = shift->Size();
    const LONG breiteVorher = shift->_oGraphics->refreshWidth();
    Spalten spalten([this] { return ansicht(Karte::Poly); },
                    {{300, [shift, vorher] { shift->Size(SIZE{vorher.cx + 60, vorher.cy - 50}); }},
                     {302, [] { TimerClock::Advance(100); }}}); // looked at while the program is busy
    tools->button("BUTPOLYSTART")->Click();
    ProcessPendingMessages();
    EXPECT_EQ(spalten.anzahl(), spaltenGanz(Karte::Poly));
    EXPECT_FALSE(state.glBusy);
    // Not drawn yet at its new size: that waits for the next look.
    EXPECT_EQ(shift->_oGraphics->refreshWidth(), breiteVorher);
    TimerClock::Advance(100);
    ProcessPendingMessages();
    const RECT c = shift->CanvasArea();
    EXPECT_EQ(shift->_oGraphics->refreshWidth(), c.right - c.left);
    EXPECT_EQ(shift->element(4)->TextValue(), "14592 " + fensterText(shift->aTexte(), 6));
    wieUngestoert(*shift);
    wieUngestoert(*poly);
}

namespace {
// Map colours in the top rows of a picture.
int kartenFarbenOben(const QImage& bild, int zeilen)
{
    QImage oben = bild.copy(0, 0, bild.width(), zeilen);
    return kartenFarbenUnten(oben, zeilen);
}
} // namespace

// The stop button pressed while the window gets a new size. Seen in the same column as the new
// size (pressed in the column after the resize), the stop ends the drawing given up and the drawing
// that follows for the new canvas at its first column: the run reports the stop, the canvas shows
// no map (the shift map its legend), the next start asks no question. Seen before the new size
// (pressed in the column of the resize), it ends the run as stopped, reported so, and the new
// canvas then gets the whole map, as any full repaint after a stop.
TEST_F(MapWindowEvents, AStopPressedAsTheCanvasChangesSize)
{
    struct Case {
        Karte karte;
        bool stopDanach; // pressed in the column after the resize
    };
    for (const Case c : {Case{Karte::Poly, true}, Case{Karte::Shift, true}, Case{Karte::Poly, false}}) {
        SCOPED_TRACE(std::string(knoepfe(c.karte).id) + (c.stopDanach ? ", stop after" : ", stop with"));
        CawFenster* f = oeffne(c.karte);
        ASSERT_NE(f, nullptr);
        auto stop = [this, c] { tools->button(knoepfe(c.karte).stop)->Click(); };
        auto kleiner = [f] {
            const SIZE s = f->Size();
            f->Size(SIZE{s.cx - 4, s.cy - 23});
        };
        Spalten spalten([this, c] { return ansicht(c.karte); },
                        c.stopDanach ? std::map<int, std::function<void()>>{{200, kleiner}, {201, stop}}
                                     : std::map<int, std::function<void()>>{{200, [&] { stop(), kleiner(); }}});
        tools->button(knoepfe(c.karte).start)->Click();
        // The run ends with the stop, reported.
        EXPECT_FALSE(state.glBusy);
        EXPECT_FALSE(state.glStop);
        EXPECT_TRUE(f->lauf().abbruch());
        EXPECT_EQ(fehlerText(), fensterText(f->aTexte(), 4)); // the stop notice
        EXPECT_EQ(f->lauf().dateiLetzt(), "XXX");
        ruhe();
        const RECT canvas = f->CanvasArea();
        EXPECT_EQ(f->_oGraphics->refreshWidth(), canvas.right - canvas.left);
        EXPECT_EQ(f->_oGraphics->refreshHeight(), canvas.bottom - canvas.top);
        if (c.stopDanach) {
            EXPECT_EQ(spalten.anzahl(), 202) << "given up at column 201, the drawing that follows stopped at its first";
            EXPECT_EQ(f->element(4)->TextValue(), "0 " + fensterText(f->aTexte(), 6));
            PixelBuffer p;
            ASSERT_TRUE(WindowPicture(*f, false, p));
            const QImage bild = imageOf(p);
            // Above the shift map's legend (24 + 5 % of the canvas height at the bottom) nothing of a map.
            EXPECT_EQ(kartenFarbenOben(bild, bild.height() - 24 - bild.height() / 20 - 2), 0);
            if (c.karte == Karte::Shift)
                EXPECT_GT(kartenFarben(bild), 1000); // the legend
            else
                EXPECT_EQ(kartenFarben(bild), 0);
        } else {
            EXPECT_EQ(spalten.anzahl(), 200 + spaltenGanz(c.karte));
            EXPECT_EQ(f->element(4)->TextValue(), "14592 " + fensterText(f->aTexte(), 6));
            wieUngestoert(*f);
        }
        f->butBeenden();
        ProcessPendingMessages();
    }
}

namespace {
// The counts of the whole map in a view's overlay texts.
void ganzGezaehlt(CawFenster& f)
{
    EXPECT_EQ(f.element(3)->TextValue(), "57 " + fensterText(f.aTexte(), 5));
    if (f.art() != KartenArt::Gitter) {
        EXPECT_EQ(f.element(4)->TextValue(), "14592 " + fensterText(f.aTexte(), 6));
    }
}
} // namespace

// A map window made by the start button draws its map at once, before the window system has
// exposed it: its first expose comes while the map draws (or, in the sub-grid map, while the file
// is read) and only shows what is drawn, so the map is drawn once, whole.
TEST_F(MapWindowEvents, ANewMapWindowDrawsItsMapOnce)
{
    for (const Karte k : {Karte::Gitter, Karte::Poly, Karte::Shift}) {
        SCOPED_TRACE(knoepfe(k).id);
        waehle(knoepfe(k).open, _datei);
        EXPECT_EQ(ansicht(k), nullptr);
        EXPECT_EQ(zeichne(k, {}), spaltenGanz(k));
        CawFenster* f = ansicht(k);
        ASSERT_NE(f, nullptr);
        ganzGezaehlt(*f);
        wieUngestoert(*f);
        f->butBeenden();
        ProcessPendingMessages();
    }
}

// On an X server under a window manager (ctest -R views_map_events_xvfb): a new map window is framed
// by the window manager and placed again with its frame counted while its file is read and its map
// drawn, and a long map's window is moved through the window manager at a column of the drawing.
// Once the frame has settled each window shows its map whole, on the screen as in its saved GIF
// (taken from the screen), as the same map drawn again undisturbed.
TEST_F(MapWindowEvents, FramedAndMovedWhileItDrawsUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R views_map_events_xvfb)";
    for (const Karte k : {Karte::Gitter, Karte::Poly, Karte::Shift}) {
        SCOPED_TRACE(knoepfe(k).id);
        waehle(knoepfe(k).open, _datei);
        zeichne(k, {{50, [this, k] {
                         if (QWidget* w = ansicht(k) ? widgetOf(*ansicht(k)) : nullptr)
                             w->windowHandle()->setPosition(w->windowHandle()->position() + QPoint(37, 29));
                     }}});
        CawFenster* f = ansicht(k);
        ASSERT_NE(f, nullptr);
        QWidget* w = widgetOf(*f);
        ASSERT_TRUE(wholeWin::waitForFrame(w)) << "never framed";
        ASSERT_TRUE(QTest::qWaitFor([f] { return !f->Record()->frameWatch; }, wholeWin::kGuardMs))
            << "the window was never placed again with its frame counted";
        ruhe();
        ASSERT_TRUE(WaitForWindowOnScreen(*f, wholeWin::kGuardMs)) << "the screen never showed the map";
        ganzGezaehlt(*f);
        wieUngestoert(*f);
        f->butBeenden();
        ProcessPendingMessages();
    }
}

namespace {
// The longitude and latitude of a cursor read-out "L / B".
bool leseAnzeige(const std::string& text, double& l, double& b)
{
    return std::sscanf(text.c_str(), "%lf / %lf", &l, &b) == 2;
}
} // namespace

// The cursor read-out while a long map is drawn again for a larger canvas: a mouse move handed to the
// view then reads the position under the cursor in the map being drawn, not in the map of the size
// before. (The view is disabled while it draws, so the window system itself hands it no mouse move:
// the test hands the view the message as the platform makes it.) The map shows the file's extent,
// 0 to 8 E and 40 to 48 N, widened by 1.5 % on each side, over the canvas above the band along the
// bottom edge (the close button's height; in the shift map 4 pixels more and its legend, 5 % of the
// canvas height).
TEST_F(MapWindowEvents, TheCursorReadoutWhileTheMapIsDrawnAgainForANewSizeReadsTheNewMap)
{
    for (const Karte k : {Karte::Poly, Karte::Shift}) {
        SCOPED_TRACE(knoepfe(k).id);
        CawFenster* f = oeffne(k);
        ASSERT_NE(f, nullptr);
        zeichne(k, {});
        const RECT vorher = f->CanvasArea();
        RECT canvas{};
        POINT p{}; // client position, y down
        std::string anzeige;
        Spalten spalten([this, k] { return ansicht(k); },
                        {{20, [&] {
                              canvas = f->CanvasArea();
                              p = POINT{(canvas.right - canvas.left) * 3 / 4, (canvas.bottom - canvas.top) / 4};
                              Event e(WM_MOUSEMOVE, 0, static_cast<LPARAM>((p.y << 16) | p.x));
                              e.point = p;
                              e.canvasPoint = POINT{p.x, canvas.bottom - canvas.top - 1 - p.y};
                              f->Dispatch(e);
                          }},
                         {22, [&] { anzeige = f->element(2)->TextValue(); }}});
        const SIZE s = f->Size();
        f->Size(SIZE{s.cx + 160, s.cy + 120});
        ruhe();
        ASSERT_EQ(spalten.anzahl(), spaltenGanz(k)) << "the map was not drawn once for the new size";
        const int w = canvas.right - canvas.left, h = canvas.bottom - canvas.top;
        ASSERT_EQ(w, vorher.right - vorher.left + 160);
        const int knopf = static_cast<int>(f->element(0)->Size().cy);
        const int band = k == Karte::Shift ? knopf + 4 + static_cast<int>(std::lround(h * 0.05)) : knopf;
        const double x = p.x, y = h - 1 - p.y; // canvas pixels from the lower left
        const double l = -0.12 + x * 8.24 / w;
        const double b = 39.88 + (y - band) * 8.24 / (h - band);
        // The map of the size before reads another position there.
        ASSERT_GT(std::fabs(l - (-0.12 + x * 8.24 / (w - 160))), 0.1);
        double gelesenL = 0, gelesenB = 0;
        ASSERT_TRUE(leseAnzeige(anzeige, gelesenL, gelesenB)) << anzeige;
        EXPECT_NEAR(gelesenL, l, 0.0051) << anzeige;
        EXPECT_NEAR(gelesenB, b, 0.0051) << anzeige;
        f->butBeenden();
        ProcessPendingMessages();
    }
}
