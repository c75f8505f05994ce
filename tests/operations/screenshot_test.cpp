// The tools window with a result dialog and the sub-grid map as a user sees them after a run: under
// Xvfb on the xcb platform the picture of the screen is kept as
// build/tests/operations/artifacts/tools_run.png. On any other platform the test is skipped.
#include "tests/tools/toolsWindowFixture.h"
#include "views/cawFenster.h"
#include "views/fensterFabrik.h"
#include "platform/gui/windowPicture.h"
#include "tests/common/guardTime.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>

TEST_F(ToolsWindowTest, ScreenshotOfARunUnderXvfb)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under xvfb-run on the xcb platform";
    fensterFabrikenAnmelden();
    writeFile(user("n.gsb"), readFile(sample("nested.gsb")));
    waehle("BUTANALYSEOPEN", user("n.gsb"));
    waehle("BUTGITTEROPEN", user("n.gsb"));
    tools->button("BUTGITTERSTART")->Click();
    tools->button("BUTANALYSESTART")->Click();
    // The picture once the map is drawn and the screen shows the result window, opened last and
    // lying over the map, as it draws itself.
    WerkzeugFenster* w = nullptr;
    WerkzeugFenster* analyse = nullptr;
    ASSERT_TRUE(shell->winGet("GITTER", w));
    ASSERT_TRUE(shell->winGet("ANALYSE", analyse));
    EXPECT_TRUE(QTest::qWaitFor([&] { return dynamic_cast<CawFenster*>(w)->isPainted(); }, wholeWin::kGuardMs));
    EXPECT_TRUE(WaitForWindowOnScreen(*analyse->fenster(), wholeWin::kGuardMs)) << "the screen never showed the result";
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const std::string folder = std::string(MVK_BINARY_DIR) + "/tests/operations/artifacts/";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(screen.save(QString::fromStdString(folder + "tools_run.png")));
}
