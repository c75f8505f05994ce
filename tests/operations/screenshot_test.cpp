// The tools window with a result dialog and the sub-grid map as a user sees them after a run: under
// Xvfb on the xcb platform the picture of the screen is kept as
// build/tests/operations/artifacts/tools_run.png. On any other platform the test is skipped.
#include "tests/tools/toolsWindowFixture.h"
#include "views/cawFenster.h"
#include "views/fensterFabrik.h"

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
    QTest::qWait(500);
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const std::string folder = std::string(MVK_BINARY_DIR) + "/tests/operations/artifacts/";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(screen.save(QString::fromStdString(folder + "tools_run.png")));
    WerkzeugFenster* w = nullptr;
    ASSERT_TRUE(shell->winGet("GITTER", w));
    EXPECT_TRUE(dynamic_cast<CawFenster*>(w)->isPainted());
}
