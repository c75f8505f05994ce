// Wait box: caption count-down through the test clock, hide on close, text layout and box size.
#include "classlib/waitBox.h"

#include "laidOutText.h"
#include "platform/gui/timerClock.h"

#include <gtest/gtest.h>

namespace {

class WaitBoxTest : public ::testing::Test {
protected:
    void SetUp() override { TimerClock::UseManual(true); }
    void TearDown() override { TimerClock::UseManual(false); }
};

// A measure of fixed-width characters: 10 pixels each, 16 high.
SIZE fixedMeasure(const std::string& text)
{
    LONG chars = 0;
    for (unsigned char c : text)
        chars += (c & 0xC0) != 0x80 ? 1 : 0;
    return SIZE{chars * 10, 16};
}

TEST_F(WaitBoxTest, CountDownInCaptionEndsTheBox)
{
    WaitBox box(nullptr, std::string("Fehler"), std::string("Text"), 15);
    EXPECT_EQ(box.Caption(), "Fehler -- 15");
    TimerClock::Advance(1000);
    EXPECT_EQ(box.Caption(), "Fehler -- 14");
    TimerClock::Advance(13000);
    EXPECT_EQ(box.Caption(), "Fehler -- 1");
    EXPECT_TRUE(box.IsValid());
    TimerClock::Advance(1000);
    EXPECT_FALSE(box.IsValid()); // the 15th tick ends the box
    EXPECT_EQ(box.timer(), 0);
}

TEST_F(WaitBoxTest, ResetShowsFullCountOnceMoreAndEndsOneTickLater)
{
    WaitBox box(nullptr, std::string("Fehler"), std::string("Text"), 15);
    TimerClock::Advance(5000);
    box.resetTimer();
    EXPECT_EQ(box.Caption(), "Fehler -- 15");
    EXPECT_EQ(box.timer(), 16);
    TimerClock::Advance(1000);
    EXPECT_EQ(box.Caption(), "Fehler -- 15");
    TimerClock::Advance(1000);
    EXPECT_EQ(box.Caption(), "Fehler -- 14");
    TimerClock::Advance(13000);
    EXPECT_TRUE(box.IsValid());
    TimerClock::Advance(1000); // 16th tick after the reset
    EXPECT_FALSE(box.IsValid());
}

TEST_F(WaitBoxTest, HideOnCloseOnlyHidesAndCanBeShownAgain)
{
    WaitBox box(nullptr, std::string("Hinweis"), std::string("one"), 3, 400, {}, false, false, true);
    box.Show();
    EXPECT_TRUE(box.IsVisible());
    TimerClock::Advance(3000);
    EXPECT_TRUE(box.IsValid());
    EXPECT_FALSE(box.IsVisible());
    box.setText("a new and longer text");
    box.resetTimer();
    box.Show();
    EXPECT_TRUE(box.IsVisible());
    EXPECT_FALSE(box.EndWindow()); // the close box hides too
    EXPECT_FALSE(box.IsVisible());
    EXPECT_TRUE(box.IsValid());
}

TEST_F(WaitBoxTest, CaptionsWithoutCountDownOrCaption)
{
    WaitBox plain(nullptr, std::string("Titel"), std::string("x"));
    EXPECT_EQ(plain.Caption(), "Titel");
    EXPECT_FALSE(plain.hasTimer());
    WaitBox numberOnly(nullptr, std::string("   "), std::string("x"), 7);
    EXPECT_EQ(numberOnly.Caption(), "7");
    // Without count-down there is no number to show: no caption stays no caption, and a restart of
    // the (absent) count-down leaves the caption alone.
    WaitBox none(nullptr, std::nullopt, std::string("x"));
    EXPECT_EQ(none.Caption(), "");
    none.resetTimer();
    plain.resetTimer();
    EXPECT_EQ(none.Caption(), "");
    EXPECT_EQ(plain.Caption(), "Titel");
}

TEST_F(WaitBoxTest, ArgumentLimits)
{
    WaitBox narrow(nullptr, std::nullopt, std::string("x"), 0, 50);
    EXPECT_EQ(narrow.boxWidth(), 100);
    WaitBox noHide(nullptr, std::nullopt, std::string("x"), 10, 400, {}, false, false, false, 3);
    EXPECT_EQ(noHide.minShow(), 0);
    WaitBox tooLong(nullptr, std::nullopt, std::string("x"), 10, 400, {}, false, false, true, 10);
    EXPECT_EQ(tooLong.minShow(), 0);
    WaitBox kept(nullptr, std::nullopt, std::string("x"), 10, 400, {}, false, false, true, 3);
    EXPECT_EQ(kept.minShow(), 3);
}

TEST(BoxTextLayout, LineBreaksAndWrapping)
{
    struct Case {
        const char* text;
        int width;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"eins<LF>zwei", 400, {"eins ", "zwei "}},
        {"eins\r\n\r\nzwei", 400, {"eins ", "", "zwei "}},
        {"a<lf>b", 400, {"a ", "b "}},
        {"  aa   bb  ", 400, {"aa bb "}},
        {"aaa bbb ccc", 70, {"aaa bbb ", "ccc "}},
        {"tab\there x", 400, {"tab\there x "}},
        {"", 400, {""}},
    };
    for (const Case& c : cases) {
        const BoxTextLayout l = layoutBoxText(c.text, c.width, fixedMeasure);
        EXPECT_EQ(l.aLines, c.lines) << c.text;
        EXPECT_EQ(l.nLineHeight, 16);
        EXPECT_EQ(l.nTextHeight, 16 * static_cast<int>(c.lines.size()));
    }
}

TEST(BoxTextLayout, LongWordShortenedInTheMiddle)
{
    const BoxTextLayout l = layoutBoxText("ab 0123456789ABCDEFGHIJ cd", 100, fixedMeasure);
    ASSERT_EQ(l.aLines.size(), 3u);
    EXPECT_EQ(l.aLines[0], "ab ");
    // Ten characters fit; the marker counts three: 3 + 3 + 3.
    EXPECT_EQ(l.aLines[1], "012...HIJ");
    EXPECT_LE(fixedMeasure(l.aLines[1]).cx, 100);
    EXPECT_EQ(l.aLines[2], "cd ");
}

TEST(BoxTextLayout, VeryLongWordKeepsTheRestOfItsLine)
{
    const std::string word(3000, 'x');
    const BoxTextLayout l = layoutBoxText("vor " + word + " nach", 200, fixedMeasure);
    ASSERT_EQ(l.aLines.size(), 3u);
    EXPECT_EQ(l.aLines[2], "nach ");
}

TEST(BoxTextLayout, PrefixOnContinuationLines)
{
    const BoxTextLayout l = layoutBoxText("aaa bbb ccc ddd<LF>eee", 100, fixedMeasure, "  ");
    EXPECT_EQ(l.aLines, (std::vector<std::string>{"aaa bbb ", "  ccc ddd ", "eee "}));
}

TEST_F(WaitBoxTest, BoxSizeFollowsTextAndFixedWidth)
{
    WaitBox loose(nullptr, std::nullopt, std::string("kurz"), 0, 400);
    const BoxTextLayout l = layoutBoxText("kurz", 400, [&](const std::string& s) { return loose.SizeText(s); });
    EXPECT_EQ(loose.CanvasArea().right, l.nTextWidth + 20);
    EXPECT_EQ(loose.CanvasArea().bottom, l.nTextHeight + 20);
    EXPECT_EQ(loose.textControl()->Origin().x, 10);
    EXPECT_EQ(loose.textControl()->Origin().y, 10);

    WaitBox fixed(nullptr, std::nullopt, std::string("kurz"), 0, 300, {}, true);
    EXPECT_EQ(fixed.CanvasArea().right, 320);

    WaitBox blank(nullptr, std::nullopt, std::string("  "));
    EXPECT_EQ(blank.textControl()->Caption(), "Wait! \n");
}

TEST_F(WaitBoxTest, PictureBesideTheText)
{
    const BoxPicture picture = BoxPicture::bitmap(":/art/ICOAPP_VO.bmp", 64, 64);
    WaitBox box(nullptr, std::nullopt, std::string("eine Zeile"), 0, 200, picture, true);
    EXPECT_EQ(box.imageWidth(), 64);
    EXPECT_EQ(box.CanvasArea().bottom, 64);
    EXPECT_EQ(box.CanvasArea().right, 200 + 20 + 64 + 10);
    const int textHeight = static_cast<int>(box.textControl()->Size().cy);
    const int offset = (64 - (textHeight + 20)) / 2;
    EXPECT_EQ(box.textControl()->Origin().x, 10 + 64 + 10);
    EXPECT_EQ(box.textControl()->Origin().y, 10 + offset);
    EXPECT_EQ(box.pictureControl()->Origin().x, 10);
    // Centred on the text, and never over the client area's edge: with a one-line text the halves
    // of odd heights put it a pixel below the bottom edge, so it stands on the edge.
    EXPECT_EQ(box.pictureControl()->Origin().y, std::max(10 + offset + textHeight / 2 - 32, 0));
    const int top = static_cast<int>(box.pictureControl()->Origin().y + box.pictureControl()->Size().cy);
    EXPECT_LE(top, box.CanvasArea().bottom);

    WaitBox right(nullptr, std::nullopt, std::string("eine Zeile"), 0, 200, picture, true, true);
    EXPECT_EQ(right.textControl()->Origin().x, 10);
    EXPECT_EQ(right.pictureControl()->Origin().x, 10 + 200 + 10);
}

// A message as the message service shows it (a text column of exactly 300 pixels, the picture right
// of it): a path shortened to the column's width and a sentence that nearly fills it, and lines
// that fill the column exactly: each is shown whole, as laid out.
TEST_F(WaitBoxTest, EveryLineOfTheTextIsShownWhole)
{
    const BoxPicture picture = BoxPicture::bitmap(":/art/ICOAPP_VO.bmp", 32, 32);
    const std::string texts[] = {
        "/tmp/ux/home/.local/share/morvaskel/UserData/nested.gsb:\r\n\r\nThe target file \"/tmp/ux/t/out.gsa\" "
        "is in use by another program.",
        std::string(80, 'W') + "\r\n" + std::string(80, 'i') + " " + std::string(80, 'l'),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        WaitBox box(nullptr, std::string("Error"), text, 15, 300, picture, true, true, true);
        expectEveryLineShownWhole(*box.textControl());
    }
}

} // namespace
