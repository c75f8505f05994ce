// The font chooser with the font dialog answered by the test: starting font, choice, font string
// round trip, cancel.
#include "classlib/dlgFontSel.h"

#include "platform/gui/fontDialogView.h"
#include "platform/gui/standardDialogs.h"
#include "tests/common/guardTime.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class DlgFontSelTest : public ::testing::Test {
protected:
    // Removing the driver after each test keeps this fixture's lambda, which captures this, from
    // answering a dialog in a later test.
    void TearDown() override { SetFontDialogDriver(nullptr); }
    // Answers the dialog: records the starting font, then applies the change and confirms (or cancels).
    void answer(std::function<void(Font&)> change, bool confirm = true)
    {
        // The driver gets the dialog's working font by reference, so whatever the change does to
        // it is what the dialog hands back; the returned bool stands for OK (true) or Cancel
        // (false).
        SetFontDialogDriver([this, change, confirm](Font& f) {
            // Copied before the change, so a test can check the font the dialog was opened with.
            started = f;
            if (change)
                change(f);
            return confirm;
        });
    }
    // Overwritten on each dialog run; it stays default-built if no dialog ran.
    Font started;
};

// Turns the face name array into a std::string, so EXPECT_EQ compares text and not pointers.
std::string face(const LOGFONT& lf)
{
    return lf.lfFaceName;
}

TEST_F(DlgFontSelTest, DefaultStartAndDialogSettings)
{
    DlgFontSel sel(nullptr);
    const LOGFONT& lf = sel.logFont();
    EXPECT_EQ(face(lf), "Times New Roman");
    // 10 points at 96 dots per inch is 10 * 96 / 72 = 13.33 pixels, which becomes 13; the minus
    // sign asks for character height rather than cell height.
    EXPECT_EQ(lf.lfHeight, -13); // 10 points at 96 dots per inch
    EXPECT_EQ(lf.lfWidth, 0);
    EXPECT_EQ(lf.lfWeight, 400);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfCharSet, 1);
    EXPECT_EQ(lf.lfPitchAndFamily, 0);
    const CHOOSEFONTBLOCK& cf = sel.chooseFont();
    EXPECT_EQ(cf.Flags, 0x2441u);
    EXPECT_EQ(cf.nSizeMin, 4);
    EXPECT_EQ(cf.nSizeMax, 22);
    // The dialog block points at the selector's own LOGFONT, so the dialog starts from, and writes
    // back into, what logFont() returns.
    EXPECT_EQ(cf.lpLogFont, &sel.logFont());
    // An empty font string falls back to the default face, just as no string does.
    EXPECT_EQ(DlgFontSel(nullptr, std::string()).logFont().lfFaceName, std::string("Times New Roman"));

    // With no change the driver only records the starting font and confirms.
    answer(nullptr);
    EXPECT_TRUE(sel.show());
    EXPECT_EQ(started.lfFaceName, "Times New Roman");
    EXPECT_EQ(started.PointSize(), 10);
    EXPECT_EQ(started.lfHeight, -13);
    EXPECT_FALSE(started.Bold());
    EXPECT_FALSE(started.Italic());
}

TEST_F(DlgFontSelTest, StyleCodesAndFontStringsGiveTheStartingFont)
{
    struct Case
    {
        std::optional<std::string> font;
        std::optional<int> style;
        LONG weight, height, width;
        bool italic;
        const char* face;
    };
    // As the table shows, style 2 gives weight 700, style 10 italic, style 12 both, style 11
    // italic at weight 300, and style 3 or no style a normal font; a string too short to hold a
    // face, such as "0300001", leaves the face empty.
    const Case cases[] = {
        {"Arial", 0, 400, -13, 0, false, "Arial"},
        {"Arial", 2, 700, -13, 0, false, "Arial"},
        {"Arial", 10, 400, -13, 0, true, "Arial"},
        {"Arial", 12, 700, -13, 0, true, "Arial"},
        {"Arial", 11, 300, -13, 0, true, "Arial"},
        {"Arial", 3, 400, -13, 0, false, "Arial"},
        {"Arial", std::nullopt, 400, -13, 0, false, "Arial"},
        // A font string overrides the style code; its fields may carry a minus sign.
        {"040000200000FTimes New Roman", 12, 400, 20, 0, false, "Times New Roman"},
        {"0700-0130007TCourier New  ", 0, 700, -13, 7, true, "Courier New  "},
        {"0300001", std::nullopt, 300, 1, 0, false, ""},
        {std::string(40, 'A'), 0, 400, -13, 0, false, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}, // cut to 31
    };
    for (const Case& c : cases) {
        DlgFontSel sel(nullptr, c.font, c.style);
        const LOGFONT& lf = sel.logFont();
        // Labels each case in failure messages, with "-" and -1 marking an absent font or style.
        const std::string what = c.font.value_or("-") + " / " + std::to_string(c.style.value_or(-1));
        EXPECT_EQ(lf.lfWeight, c.weight) << what;
        EXPECT_EQ(lf.lfHeight, c.height) << what;
        EXPECT_EQ(lf.lfWidth, c.width) << what;
        EXPECT_EQ(lf.lfItalic != 0, c.italic) << what;
        EXPECT_EQ(face(lf), c.face) << what;
    }
}

TEST_F(DlgFontSelTest, NothingIsReportedBeforeAChoiceAndAfterACancel)
{
    DlgFontSel sel(nullptr, std::string("Arial"), 12);
    // The getters report only the last confirmed choice, so they are all empty before any show()
    // and again after a cancel.
    auto expectEmpty = [&] {
        EXPECT_EQ(sel.weight(), 0);
        EXPECT_EQ(sel.height(), 0);
        EXPECT_EQ(sel.width(), 0);
        EXPECT_FALSE(sel.italic());
        EXPECT_EQ(sel.fontName(), "");
        EXPECT_EQ(sel.fontToString(), "");
        EXPECT_FALSE(sel.font().has_value());
    };
    expectEmpty();

    answer([](Font& f) { f.lfFaceName = "Verdana"; });
    ASSERT_TRUE(sel.show());
    EXPECT_EQ(sel.fontName(), "Verdana");
    // A cancel changes nothing of the starting font, but reports nothing chosen.
    answer([](Font& f) { f.lfFaceName = "Courier New"; }, false);
    EXPECT_FALSE(sel.show());
    expectEmpty();
    // The cancelled "Courier New" never reaches logFont(), which keeps the last confirmed choice.
    EXPECT_EQ(face(sel.logFont()), "Verdana");
    answer(nullptr);
    ASSERT_TRUE(sel.show());
    EXPECT_EQ(started.lfFaceName, "Verdana"); // the next dialog starts from the last choice
    // The bold italic from style 12 given at construction is still reported after a confirm that
    // changed nothing.
    EXPECT_EQ(sel.weight(), 700);
    EXPECT_TRUE(sel.italic());
}

TEST_F(DlgFontSelTest, ChoiceRoundTripsThroughTheFontString)
{
    DlgFontSel first(nullptr);
    answer([](Font& f) {
        // 12 points bold italic; 12 * 96 / 72 = 16, hence the height of -16 below.
        f = Font("Courier New", 12, true, true);
        f.lfWidth = 7;
    });
    ASSERT_TRUE(first.show());
    EXPECT_EQ(first.weight(), 700);
    EXPECT_EQ(first.height(), -16);
    EXPECT_EQ(first.width(), 7);
    EXPECT_TRUE(first.italic());
    EXPECT_EQ(first.fontName(), "Courier New");
    const std::string text = first.fontToString();
    // The string packs weight 0700, height -016, width 0007, the italic flag T and then the face,
    // matching the getters above.
    EXPECT_EQ(text, "0700-0160007TCourier New");

    // Style 1 is ignored because a font string overrides the style code; the restored font gives
    // back the same string.
    DlgFontSel second(nullptr, text, 1);
    answer(nullptr);
    ASSERT_TRUE(second.show());
    EXPECT_EQ(started.lfWeight, 700);
    EXPECT_EQ(started.lfHeight, -16);
    EXPECT_EQ(started.lfWidth, 7);
    EXPECT_TRUE(started.Italic());
    EXPECT_EQ(started.lfFaceName, "Courier New");
    EXPECT_EQ(second.fontToString(), text);
}

TEST_F(DlgFontSelTest, FontObjectFollowsTheWeightClasses)
{
    // Each pair maps the chosen weight to the weight font() builds: 100 and 300 give 300, 400 and
    // 600 give 400, 700 and 900 give 700.
    const std::pair<LONG, LONG> cases[] = {{100, 300}, {300, 300}, {400, 400}, {600, 400}, {700, 700}, {900, 700}};
    for (const auto& [chosenWeight, fontWeight] : cases) {
        DlgFontSel sel(nullptr);
        answer([w = chosenWeight](Font& f) {
            f.lfWeight = w;
            f.lfItalic = 1;
        });
        ASSERT_TRUE(sel.show());
        const std::optional<Font> font = sel.font();
        ASSERT_TRUE(font.has_value());
        EXPECT_EQ(font->lfWeight, fontWeight) << chosenWeight;
        EXPECT_TRUE(font->Italic());
        EXPECT_EQ(font->lfHeight, -13);
        EXPECT_EQ(font->PointSize(), 10);
        EXPECT_EQ(font->lfFaceName, "Times New Roman");
    }
}

TEST_F(DlgFontSelTest, OptionsAndSizeLimits)
{
    DlgFontSel sel(nullptr);
    // The option setters return the selector itself, so they chain.
    sel.trueTypeFonts().fixedPitchFonts();
    // Each option adds its flag to the default ones, and fixed pitch also sets lfPitchAndFamily;
    // the variable-pitch setter adds no flag and only sets VARIABLE_PITCH.
    EXPECT_EQ(sel.chooseFont().Flags, 0x2441u | CF_TTONLY | CF_FIXEDPITCHONLY);
    EXPECT_EQ(sel.logFont().lfPitchAndFamily, FIXED_PITCH);
    DlgFontSel variable(nullptr);
    variable.variablePitchFonts();
    EXPECT_EQ(variable.chooseFont().Flags, 0x2441u);
    EXPECT_EQ(variable.logFont().lfPitchAndFamily, VARIABLE_PITCH);

    // Sizes beyond 22 points cannot be chosen; neither below 4.
    answer([](Font& f) { f = Font("Arial", 30); });
    // A 30-point choice comes back at the nSizeMax of 22 points, and a 2-point choice at the
    // nSizeMin of 4, as the compared heights show.
    ASSERT_TRUE(sel.show());
    EXPECT_EQ(sel.height(), Font("Arial", 22).lfHeight);
    answer([](Font& f) { f = Font("Arial", 2); });
    ASSERT_TRUE(sel.show());
    EXPECT_EQ(sel.height(), Font("Arial", 4).lfHeight);
}

// The toolkit's own dialog: it opens on the starting font and hands back the user's choice. The face
// is one the set-up installs in every style (fonts-liberation; fonts-dejavu-core has no italic), so
// that the dialog can start from bold italic on every machine the set-up made.
TEST_F(DlgFontSelTest, TheToolkitDialogStartsFromTheStartingFontAndReturnsTheChoice)
{
    // Never leave a dialog open when the driver did not run (a hang).
    QTimer::singleShot(wholeWin::kGuardMs, qApp, [] {
        // Closing a still-open modal widget once the guard time is up makes a driver that never
        // ran fail the test instead of hanging it.
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    int startSize = 0;
    bool startBold = false;
    bool startItalic = false;
    std::string chosenFamily;
    // This driver works on the toolkit dialog itself: it reads the state the dialog opened in,
    // picks 12 points bold upright and accepts.
    SetFontDialogViewDriver([&](FontDialogView& v) {
        startSize = v.PointSize();
        startBold = v.Bold();
        startItalic = v.Italic();
        v.Choose("Liberation Sans", 12, true, false);
        chosenFamily = v.Family();
        v.Accept();
    });
    // Style 12 makes the dialog open bold italic at the default 10 points, which the driver
    // records.
    DlgFontSel sel(nullptr, std::string("Liberation Sans"), 12);
    const bool chosen = sel.show();
    // The rejected second run returns false and clears the reported choice, but logFont() keeps
    // the accepted font.
    SetFontDialogViewDriver([](FontDialogView& v) { v.Reject(); });
    const bool again = sel.show();
    // Cleared before the assertions, so a failing ASSERT cannot leave this driver installed for
    // later tests.
    SetFontDialogViewDriver(nullptr);

    ASSERT_TRUE(chosen);
    EXPECT_EQ(startSize, 10);
    EXPECT_TRUE(startBold);
    EXPECT_TRUE(startItalic);
    EXPECT_EQ(chosenFamily, "Liberation Sans");
    EXPECT_FALSE(again);
    EXPECT_EQ(sel.fontName(), "");
    EXPECT_EQ(std::string(sel.logFont().lfFaceName), "Liberation Sans");
    EXPECT_EQ(sel.logFont().lfWeight, 700);
    // The accepted 12 points give 12 * 96 / 72 = 16 pixels, stored as -16.
    EXPECT_EQ(sel.logFont().lfHeight, -16);
    EXPECT_EQ(sel.logFont().lfItalic, 0);
}

} // namespace
