// The shell and its message boxes as a user sees them under a framing window manager (twm on
// Xvfb, ctest test shell_window_manager_xvfb): the start picture during the start pause, and the
// first message box after the start shown whole. Pictures in build/tests/shell/artifacts/.
#include "shellFixture.h"

#include "platform/gui/handle_qt.h"
#include "platform/gui/windowPicture.h"
#include "tests/common/wholeWindow.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

namespace {

std::string artifact(const std::string& name)
{
    const std::string folder = std::string(MVK_BINARY_DIR) + "/tests/shell/artifacts/";
    std::filesystem::create_directories(folder);
    return folder + name;
}

// The client area of a window as the screen shows it.
QImage clientOnScreen(const QWidget* w)
{
    const QPoint at = w->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
}

TEST_F(ShellTest, TheStartPictureShowsDuringTheStartPauseUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R shell_window_manager_xvfb)";
    writeFile(ini(), "[Config]\nEndeNachfrage=F\nBegruessung=F\n");
    QImage during;
    int steps = 0;
    QWidget* w = nullptr;
    // The window manager frames the shell during the pause (the first step waits for it, however
    // busy the machine); the last step takes the picture once the screen shows the shell as it
    // draws itself.
    WinShell::setPauseSleep([&](int ms) {
        if (++steps == 1 && w != nullptr)
            wholeWin::waitForFrame(w);
        QTest::qWait(ms);
        if (steps == 5 && w != nullptr) {
            EXPECT_TRUE(WaitForWindowOnScreen(*shell, wholeWin::kGuardMs)) << "the screen never showed the shell";
            during = clientOnScreen(w);
        }
    });
    shell = std::make_unique<WinShell>(nullptr);
    w = widgetFromHwnd(shell->Handle());
    shell->Show();
    ASSERT_FALSE(during.isNull());
    during.save(QString::fromStdString(artifact("start_picture_twm.png")));
    ASSERT_TRUE(wholeWin::frameNow(w)) << "no window manager framed the shell";

    // The shaded spot: light green from the standard colour at the upper left, dark towards the
    // lower right; the product name and the four lines in white with black shadows.
    const QColor light = during.pixelColor(20, during.height() / 8);
    const QColor dark = during.pixelColor(during.width() - 20, during.height() - 40);
    EXPECT_GT(light.green(), light.red());
    EXPECT_GT(light.green(), light.blue());
    EXPECT_GT(light.lightness(), dark.lightness() + 60) << "no shaded spot";
    int white = 0;
    for (int y = 0; y < during.height(); ++y)
        for (int x = 0; x < during.width(); ++x)
            white += during.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 1000) << "no texts";
    EXPECT_TRUE(shell->EndWindow());
}

TEST_F(ShellTest, TheFirstMessageBoxAfterTheStartIsWholeUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R shell_window_manager_xvfb)";
    writeFile(ini(), "[Config]\nEndeNachfrage=F\n");
    starte();
    const std::string text = "The file is incomplete (100000 bytes): sub-grid 2 is cut off after node 1200 of 2400, "
                             "so its shifts cannot be read.<LF>/data/grids/broken.gsb";
    state.goDlgMsg->meldungFehler(text);
    WaitBox* box = state.goDlgMsg->boxFehler();
    QWidget* w = widgetFromHwnd(box->Handle());
    ASSERT_TRUE(wholeWin::waitForFrame(w)) << "no window manager framed the box";
    wholeWin::saveFramed(w, artifact("first_message_box_twm.png"));
    EXPECT_EQ(wholeWin::cutOff(w), std::vector<std::string>{});
    // Every line of the laid-out text lies inside the client area.
    const QWidget* t = widgetFromHwnd(box->textControl()->Handle());
    EXPECT_LE(t->mapTo(w, QPoint(0, t->height())).y(), w->height());
    EXPECT_GE(t->height(), 3 * QFontMetrics(t->font()).height());
    // A second message in the same box stays whole as well, once the box has its new size.
    state.goDlgMsg->meldungFehler(text + "<LF>One line more.");
    (void)QTest::qWaitFor([&] { return wholeWin::cutOff(w).empty(); }, wholeWin::kGuardMs);
    EXPECT_EQ(wholeWin::cutOff(w), std::vector<std::string>{});

    // A success box shown for the first time goes on top; once the window manager has framed it,
    // the error box stands right below its frame, not under it.
    state.goDlgMsg->meldungErfolg("The conversion is done.");
    QWidget* oben = widgetFromHwnd(state.goDlgMsg->boxErfolg()->Handle());
    ASSERT_TRUE(wholeWin::waitForFrame(oben));
    (void)QTest::qWaitFor([&] { return wholeWin::frameNow(w).outer.top() >= wholeWin::frameNow(oben).outer.bottom(); },
                    wholeWin::kGuardMs);
    wholeWin::saveFramed(oben, artifact("two_message_boxes_twm.png"));
    const wholeWin::Frame fehler = wholeWin::frameNow(w), erfolg = wholeWin::frameNow(oben);
    EXPECT_GE(fehler.outer.top(), erfolg.outer.bottom()) << "the error box is covered by the success box";
    EXPECT_EQ(erfolg.outer.topLeft(), QPoint(10, 10));
    EXPECT_TRUE(shell->EndWindow());
}

} // namespace
