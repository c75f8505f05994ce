// Operation dialog frame rules: resize layout and limits, icon blink.
#include "operations/dialogFrame.h"
#include "tools/startFenster.h"

#include <gtest/gtest.h>

TEST(DialogFrame, ResizeRules)
{
    // Too low: height 300 first; moved down when the top would leave the screen.
    DialogResize r = dialogResize({50, 800, 400, 250}, 392, 220, 1024, 40, 20, 64, 20);
    EXPECT_TRUE(r.lNeueGroesse);
    EXPECT_EQ(r.fenster.height, 300);
    EXPECT_EQ(r.fenster.y, 1024 - 300);
    r = dialogResize({50, 50, 400, 250}, 392, 220, 1024, 40, 20, 64, 20);
    EXPECT_EQ(r.fenster.y, 50);
    // Too narrow: frame 8 + 3 + 40 + 5 + 64 + 3 = 123.
    r = dialogResize({50, 50, 100, 400}, 92, 370, 1024, 40, 20, 64, 20);
    EXPECT_TRUE(r.lNeueGroesse);
    EXPECT_EQ(r.fenster.width, 123);
    // Layout: buttons 3 px above the bottom, right-aligned; the field fills the rest.
    r = dialogResize({50, 50, 400, 400}, 392, 370, 1024, 40, 20, 64, 20);
    EXPECT_FALSE(r.lNeueGroesse);
    EXPECT_EQ(r.beenden.x, 392 - 67);
    EXPECT_EQ(r.beenden.y, 3);
    EXPECT_EQ(r.hilfe.x, 392 - (67 + 45));
    EXPECT_EQ(r.ergebnis.x, 3);
    EXPECT_EQ(r.ergebnis.y, 26);
    EXPECT_EQ(r.ergebnis.width, 386);
    EXPECT_EQ(r.ergebnis.height, 370 - 29);
}

TEST(DialogFrame, BlinkStateIsNotResetBetweenRuns)
{
    unsigned char s = 0;
    EXPECT_FALSE(blinkTick(s)); // hidden
    EXPECT_TRUE(blinkTick(s));  // shown
    EXPECT_FALSE(blinkTick(s));
    EXPECT_EQ(s, 2);
    unsigned char after = 1;
    EXPECT_FALSE(blinkTick(after));
}
