#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

// GUI tests rely on a screen large enough for the shell window.
TEST(TestScreen, OffscreenScreenIs1280x1024)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry().size(), QSize(1280, 1024));
}
