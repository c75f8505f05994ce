// Modal message dialog: button table, widths, results and the system's button captions.
#include "classlib/textBoxMb.h"

#include "laidOutText.h"
#include "platform/gui/standardButtonText.h"

#include <gtest/gtest.h>

namespace {

// Runs the dialog and presses button n (0: closes it without a button).
int runPressing(TextBoxMB& box, int n)
{
    // The driver stands in for the modal loop while Show runs: it clicks button n if the box has
    // one, or else ends the dialog with 0. It is cleared right after, so later dialogs run
    // normally.
    SetModalDialogDriver([n](DialogWindow& d) {
        auto* tb = dynamic_cast<TextBoxMB*>(&d);
        if (tb != nullptr && n > 0 && tb->button(n) != nullptr)
            tb->button(n)->Click();
        else
            d.EndDialog(0);
    });
    box.Show();
    SetModalDialogDriver(nullptr);
    // Result is read after Show returns, so it holds what the driver's click or EndDialog(0) set.
    return box.Result();
}

TEST(TextBoxMB, WithoutButtonsOneCloseButtonAtTheRight)
{
    TextBoxMB box(nullptr, std::string("Titel"), std::string("Hallo"));
    ASSERT_EQ(box.buttonList().size(), 1u);
    PushButton* b = box.button(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Caption(), "Close");
    // The IDs in these tests fit 7316 minus the button number: 7315 for button 1, 7313 for 3 and
    // 7308 for 8.
    EXPECT_EQ(b->ControlID(), 7315);
    EXPECT_EQ(b->Size().cx, 100);
    EXPECT_EQ(b->Size().cy, 25);
    // The 100-pixel button ends 10 pixels left of the client area's right edge.
    EXPECT_EQ(b->Origin().x + 100, box.CanvasArea().right - 10);
    EXPECT_EQ(b->Origin().y, 10);
    EXPECT_EQ(runPressing(box, 1), 1);
}

TEST(TextBoxMB, ButtonTableOrderIdsAndResults)
{
    const std::array<BoxButton, 8> buttons = {BoxButton{std::string("Eins")}, BoxButton{},
                                              BoxButton{std::string("Drei")}, BoxButton{},
                                              BoxButton{},                    BoxButton{},
                                              BoxButton{},                    BoxButton{std::string("Acht")}};
    // Slots given an empty BoxButton get no button, so three of the eight slots make buttons. A
    // missing title gives an empty caption, and the sixth argument, 80, is the width each button
    // gets here.
    TextBoxMB box(nullptr, std::nullopt, std::string("x"), {}, 400, 80, {}, buttons);
    EXPECT_EQ(box.Caption(), "");
    ASSERT_EQ(box.buttonList().size(), 3u);
    EXPECT_EQ(box.buttonList()[0]->NameSym(), "BUT8"); // created from the highest number down
    EXPECT_EQ(box.button(8)->ControlID(), 7308);
    EXPECT_EQ(box.button(3)->ControlID(), 7313);
    // Left to right 1, 3, 8, 10 pixels apart, the row ending 10 pixels left of the right edge.
    const LONG right = box.CanvasArea().right;
    // Each button takes 80 pixels plus a 10-pixel gap, counted from 10 pixels inside the right
    // edge: button 8 at right-10-80, button 3 a further 90 left, button 1 another 90.
    EXPECT_EQ(box.button(8)->Origin().x, right - 90);
    EXPECT_EQ(box.button(3)->Origin().x, right - 180);
    EXPECT_EQ(box.button(1)->Origin().x, right - 270);
    EXPECT_EQ(runPressing(box, 3), 3);
}

TEST(TextBoxMB, OnlyButtonThree)
{
    std::array<BoxButton, 8> buttons{};
    buttons[2] = std::string("Nur");
    TextBoxMB box(nullptr, std::nullopt, std::string("x"), {}, 400, 100, {}, buttons);
    ASSERT_EQ(box.buttonList().size(), 1u);
    EXPECT_EQ(box.button(3)->Origin().x + 100, box.CanvasArea().right - 10);
    EXPECT_EQ(runPressing(box, 3), 3);
}

TEST(TextBoxMB, WidthsFollowTheButtonRowAndTheText)
{
    std::array<BoxButton, 8> two{};
    two[0] = std::string("A");
    two[1] = std::string("B");
    TextBoxMB narrow(nullptr, std::nullopt, std::string("Wort"), {}, 400, 100, {}, two);
    // A short text leaves the row to set the width: 10 + 100 + 10 + 100 + 10 = 230.
    EXPECT_EQ(narrow.CanvasArea().right, 230);

    const std::string longText(60, 'w');
    TextBoxMB wide(nullptr, std::nullopt, "a " + longText + " b c d e f g h i j k l m n o p q r s t u v w x y z", {}, 400,
                   100, {}, two);
    // The long word makes the text wider than the button row, so the width is the 400-pixel wrap
    // width plus 10 pixels on each side.
    EXPECT_EQ(wide.CanvasArea().right, 420);

    TextBoxMB small(nullptr, std::nullopt, std::string("x"), {}, 400, 40, {}, two);
    // A requested button width of 40 comes out as 100.
    EXPECT_EQ(small.buttonWidth(), 100);

    // Five buttons of 100 need 540: the wrap width grows to the row.
    std::array<BoxButton, 8> five{};
    for (int i = 0; i < 5; ++i)
        five[static_cast<std::size_t>(i)] = std::string("K") + std::to_string(i);
    TextBoxMB row(nullptr, std::nullopt, std::string("x"), {}, 300, 100, {}, five);
    // The 540-pixel row plus 10 pixels on each side gives 560.
    EXPECT_EQ(row.CanvasArea().right, 560);
}

TEST(TextBoxMB, ClientHeightAndTextPlace)
{
    TextBoxMB box(nullptr, std::nullopt, std::string("eins<LF>zwei"));
    const LONG textHeight = box.textControl()->Size().cy;
    // The text starts at y 55, under the button row, and the client area ends 10 pixels below the
    // text: 55 + height + 10.
    EXPECT_EQ(box.CanvasArea().bottom, textHeight + 65);
    EXPECT_EQ(box.textControl()->Origin().x, 10);
    EXPECT_EQ(box.textControl()->Origin().y, 55);
    // "<LF>" breaks the line, and each laid-out line ends in a space and is joined with "\n".
    EXPECT_EQ(box.textControl()->Caption(), "eins \nzwei \n");
}

// Lines that fill the text's width, as laid out, are each shown whole: the box is as tall as they
// are, and the text control breaks none of them again.
TEST(TextBoxMB, EveryLineOfTheTextIsShownWhole)
{
    std::string words;
    for (int i = 0; i < 60; ++i)
        words += "Zieldatei ";
    // The second text puts a forced break after a long path, so lines laid out after a break are
    // checked as well.
    for (const std::string& text : {words, "/tmp/a/very/long/path/of/folders/to/the/file/grid.gsb<LF>" + words}) {
        SCOPED_TRACE(text);
        // The fourth argument is the continuation prefix, here empty, and the fifth is the
        // 300-pixel wrap width.
        TextBoxMB box(nullptr, std::nullopt, text, "", 300);
        expectEveryLineShownWhole(*box.textControl());
    }
}

TEST(TextBoxMB, PrefixIndentsContinuationLines)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "wort ";
    TextBoxMB box(nullptr, std::nullopt, text, "    ", 200);
    const std::string shown = box.textControl()->Caption();
    // The first line carries no prefix, and a later line starts with the four spaces.
    EXPECT_EQ(shown.rfind("wort", 0), 0u);
    EXPECT_NE(shown.find("\n    wort"), std::string::npos);
}

TEST(TextBoxMB, StandardButtonsCarryTheSystemCaptions)
{
    std::array<BoxButton, 8> buttons{};
    // Numbers in the table pick standard buttons, whose captions come from getMsgString. Unlike
    // StandardButtonText below, these captions carry no '&'.
    buttons[0] = 6;
    buttons[1] = 7;
    TextBoxMB box(nullptr, std::nullopt, std::string("Frage?"), {}, 400, 100, {}, buttons);
    EXPECT_EQ(box.button(1)->Caption(), getMsgString(6));
    EXPECT_EQ(box.button(2)->Caption(), getMsgString(7));
    EXPECT_EQ(box.button(1)->Caption().find('&'), std::string::npos);
    EXPECT_EQ(runPressing(box, 2), 2);
}

TEST(GetMsgString, MappingAndTranslations)
{
    // Numbers 0 and 8 give no text; 1 to 7 and 9 each give one.
    EXPECT_EQ(getMsgString(8), "");
    EXPECT_EQ(getMsgString(0), "");
    for (int n : {1, 2, 3, 4, 5, 6, 7, 9})
        EXPECT_FALSE(getMsgString(n).empty()) << n;
    // The toolkit's translations: German and English.
    EXPECT_EQ(StandardButtonText(6, "de"), "&Ja");
    EXPECT_EQ(StandardButtonText(7, "de"), "&Nein");
    EXPECT_EQ(StandardButtonText(2, "de"), "Abbrechen");
    EXPECT_EQ(StandardButtonText(6, "en"), "&Yes");
    EXPECT_EQ(StandardButtonText(1, "en"), "OK");
    EXPECT_EQ(StandardButtonText(8, "de"), "");
    // The file dialog's warnings come from the same translations.
    const char* notFound = "%1\nFile not found.\nPlease verify the correct file name was given.";
    // The English source string is the lookup key: English returns it unchanged, and German keeps
    // the "%1" placeholder line.
    const std::string german = StandardDialogText("QFileDialog", notFound, "de");
    EXPECT_EQ(german.rfind("%1\n", 0), 0u) << german;
    EXPECT_NE(german.find("Datei"), std::string::npos) << german;
    EXPECT_EQ(StandardDialogText("QFileDialog", notFound, "en"), notFound);
}

} // namespace

#include "foundation/language.h"

namespace {

TEST(ClassLibTexts, DefaultTextsFollowTheLanguageFile)
{
    // The global language table and code are saved here and put back at the end, so tests that run
    // later see the earlier state.
    const std::vector<SprachEintrag> saved = state.gaSprachen;
    const std::string savedCode = state.gcSprache;
    // The table is loaded from the resources in the source tree.
    state.gaSprachen = spracheTabelleLaden(MVK_SOURCE_DIR "/resources/lang/");
    state.gcSprache = "eng";
    {
        // With no text the box shows the language's default text. A WaitBox given an empty text
        // falls back to its own default.
        TextBoxMB box(nullptr, std::nullopt, std::nullopt);
        EXPECT_EQ(box.button(1)->Caption(), "Close");
        EXPECT_EQ(box.textControl()->Caption(), "Click! \n");
        WaitBox wait(nullptr, std::nullopt, std::string(""));
        EXPECT_EQ(wait.textControl()->Caption(), "Wait! \n");
    }
    // Changing only the language code changes the texts of boxes built after it.
    state.gcSprache = "ger";
    {
        TextBoxMB box(nullptr, std::nullopt, std::nullopt);
        EXPECT_EQ(box.button(1)->Caption(), "Schlie\xC3\x9F" "en");
        WaitBox wait(nullptr, std::nullopt, std::string(""));
        EXPECT_EQ(wait.textControl()->Caption(), "Bitte warten! \n");
    }
    state.gaSprachen = saved;
    state.gcSprache = savedCode;
}

} // namespace
