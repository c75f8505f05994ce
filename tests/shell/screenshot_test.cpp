// The shell with its start picture as a user sees it: run under Xvfb on the xcb platform (ctest
// test shell_screenshot); the picture of the screen is kept as build/tests/shell/artifacts/
// shell_start.png (and the message boxes as message_boxes.png). On any other platform the test is skipped.
#include "shellFixture.h"

#include "foundation/iniFunc.h"
#include "platform/gui/winapi.h"
#include "platform/gui/windowPicture.h"
#include "tests/common/guardTime.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

namespace {

TEST_F(ShellTest, ScreenshotOfTheStartPictureUnderXvfb)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under xvfb-run on the xcb platform (ctest -R shell_screenshot)";
    writeFile(ini(), "[Config]\nEndeNachfrage=F\n");
    WinShell::setPauseSleep([](int ms) { QTest::qWait(ms / 10); });
    starte();
    ASSERT_TRUE(WaitForWindowOnScreen(*shell, wholeWin::kGuardMs)) << "the screen never showed the shell";
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const std::string folder = std::string(MVK_BINARY_DIR) + "/tests/shell/artifacts/";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(screen.save(QString::fromStdString(folder + "shell_start.png")));

    // The start picture fills the client area: green shades from the standard colour, white text.
    RECT r{};
    GetWindowRect(shell->Handle(), &r);
    const QColor nearLeft = screen.pixelColor(r.left + 20, (r.top + r.bottom) / 2);
    EXPECT_GT(nearLeft.green(), nearLeft.red());
    EXPECT_GT(nearLeft.green(), nearLeft.blue());
    int white = 0;
    for (int x = r.left; x < r.right; ++x)
        for (int y = r.top; y < r.bottom; ++y)
            white += screen.pixel(x, y) == qRgb(255, 255, 255) ? 1 : 0;
    EXPECT_GT(white, 1000); // the product name and the four lines

    // The message service's three boxes stacked at the top left, newest on top.
    state.goDlgMsg->meldungFehler("The file cannot be read:<LF>/data/grids/broken.gsb");
    state.goDlgMsg->meldungErfolg("The conversion is done.");
    state.goDlgMsg->meldungHinweis("Please choose a file first.");
    for (WaitBox* b : {state.goDlgMsg->boxFehler(), state.goDlgMsg->boxErfolg(), state.goDlgMsg->boxHinweis()})
        ASSERT_TRUE(WaitForWindowOnScreen(*b, wholeWin::kGuardMs)) << "the screen never showed a message box";
    const QImage boxes = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_TRUE(boxes.save(QString::fromStdString(folder + "message_boxes.png")));
    RECT h{};
    GetWindowRect(state.goDlgMsg->boxHinweis()->Handle(), &h);
    EXPECT_EQ(h.left, 10);
    EXPECT_EQ(h.top, 10);

    // The program dialogs as they open (each closed again at once), each picture without the
    // message boxes above.
    state.goDlgMsg->hideFehler();
    state.goDlgMsg->hideErfolg();
    state.goDlgMsg->hideHinweis();
    for (const char* name : {"dialog_colours", "dialog_about", "dialog_language", "dialog_filetools"}) {
        SetModalDialogDriver([&](DialogWindow& d) {
            EXPECT_TRUE(WaitForWindowOnScreen(d, wholeWin::kGuardMs)) << name << ": the screen never showed the dialog";
            for (WaitBox* b : {state.goDlgMsg->boxFehler(), state.goDlgMsg->boxErfolg(), state.goDlgMsg->boxHinweis()})
                EXPECT_FALSE(b->IsVisible()) << name << ": a message box over the dialog";
            QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(QString::fromStdString(folder + name + ".png"));
            d.EndDialog(0);
        });
        const std::string n = name;
        if (n == "dialog_colours")
            shell->proFarbenEinstellen();
        else if (n == "dialog_about")
            shell->hilUrheberHinweis();
        else if (n == "dialog_language")
            shell->proSprache();
        else
            shell->proEditorEinstellen();
        EXPECT_TRUE(std::filesystem::exists(folder + name + ".png")) << name;
    }
    SetModalDialogDriver(nullptr);

    EXPECT_TRUE(shell->EndWindow());
    EXPECT_EQ(getIniString("Config", "Ansicht", ini()).size(), 20u);
}

} // namespace
