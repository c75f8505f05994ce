// Wide multi-line edit: wide at once when it has a window, text exchanged as UTF-16 code units.
#include "classlib/multiLineEditW.h"

#include "platform/gui/application.h"
#include "platform/gui/formLayout.h"
#include "platform/gui/formWindow.h"

#include <gtest/gtest.h>

namespace {

// Wide text of UTF-16 code units, low byte first.
std::string wide(const std::u16string& units)
{
    std::string bytes;
    for (const char16_t u : units) {
        bytes.push_back(static_cast<char>(u & 0xFF));
        bytes.push_back(static_cast<char>(u >> 8));
    }
    return bytes;
}

class Owner : public TopAppWindow {
public:
    Owner() { Size(SIZE{400, 300}); }
};

TEST(MultiLineEditW, IsWideWhenConstructedAndKeepsItsPlace)
{
    Owner owner;
    MultiLineEditW edit(&owner, 101, POINT{10, 20}, SIZE{200, 80});
    edit.Hide();
    EXPECT_TRUE(edit.isRecreated());
    EXPECT_TRUE(edit.isUnicode());
    EXPECT_EQ(edit.ControlID(), 101);
    EXPECT_EQ(edit.Size().cx, 200);
    EXPECT_EQ(edit.Size().cy, 80);

    // The re-create request shows a hidden control again, in its place.
    const POINT before = edit.Origin();
    SendMessage(edit.Handle(), WM_USER, MultiLineEditW::RecreateRequest, 0);
    owner.Show();
    ApplicationExec(EXECWHILEEVENT);
    EXPECT_TRUE(edit.IsVisible());
    EXPECT_EQ(edit.Origin().x, before.x);
    EXPECT_EQ(edit.Origin().y, before.y);
}

TEST(MultiLineEditW, ALayoutControlIsWideWhenBound)
{
    RegisterLayoutText("wideform_vo", "form WIDEFORM_VO\nsize 0 0 200 100\n"
                                      "control 5 MultiLineEdit MLETEXT \"\" 10 10 150 40 vscroll\n");
    DialogWindow form(nullptr, "WideForm_VO", false);
    ASSERT_TRUE(form.LayoutError().empty()) << form.LayoutError();
    const SIZE layoutSize = form.ControlByID(5)->Size();
    auto* edit = form.Bind<MultiLineEditW>(5);
    EXPECT_TRUE(edit->isRecreated());
    EXPECT_TRUE(edit->isUnicode());
    EXPECT_EQ(edit->ControlID(), 5);
    EXPECT_EQ(edit->Size().cx, layoutSize.cx);
    EXPECT_EQ(edit->Size().cy, layoutSize.cy);
    EXPECT_EQ(edit->Value(), ""); // an empty caption gives an empty text
}

TEST(MultiLineEditW, WideTextRoundTrips)
{
    Owner owner;
    MultiLineEditW edit(&owner, 1, POINT{0, 0}, SIZE{200, 80});
    struct Case {
        std::u16string units;
        const char* what;
    };
    const Case cases[] = {
        {u"", "empty"},
        {u"abc", "ASCII"},
        {u"\u00c4\u00f6\u00df \u20ac \u0416", "Latin-1, euro, Cyrillic"},
        {u"\U0001F600x", "a surrogate pair"},
        {u"eins\r\nzwei", "two lines"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(edit.Value(wide(c.units)), wide(c.units)) << c.what;
        const std::string back = edit.TextValue();
        EXPECT_EQ(back.size(), 2 * c.units.size()) << c.what;
        EXPECT_EQ(back, wide(c.units)) << c.what;
        EXPECT_EQ(edit.CurrentText(), back) << c.what;
    }
    // The base edit sees the same text as UTF-8.
    edit.CurrentText(wide(u"\u00e9t\u00e9"));
    EXPECT_EQ(edit.MultiLineEdit::TextValue(), "\xc3\xa9t\xc3\xa9");
}

TEST(MultiLineEditW, OddInputIsReadSoundly)
{
    Owner owner;
    MultiLineEditW edit(&owner, 1, POINT{0, 0}, SIZE{200, 80});
    // A zero code unit ends the text; the value given is still what the assignment returns.
    const std::string withZero = wide(std::u16string(u"ab\0cd", 5));
    EXPECT_EQ(edit.Value(withZero), withZero);
    EXPECT_EQ(edit.Value(), wide(u"ab"));
    // An odd last byte is no code unit.
    edit.Value(wide(u"xy") + "z");
    EXPECT_EQ(edit.Value(), wide(u"xy"));
    // A lone surrogate becomes the replacement character instead of losing the text.
    edit.Value(wide(std::u16string{u'a', char16_t(0xD800), u'b'}));
    EXPECT_EQ(edit.Value(), wide(u"a\uFFFDb"));
}

TEST(MultiLineEditW, NotAStringLeavesTheTextAlone)
{
    Owner owner;
    MultiLineEditW edit(&owner, 1, POINT{0, 0}, SIZE{200, 80});
    edit.Value(wide(u"bleibt"));
    EXPECT_EQ(edit.Value(std::nullopt), "");
    EXPECT_EQ(edit.CurrentText(std::nullopt), "");
    EXPECT_EQ(edit.Value(), wide(u"bleibt"));
}

TEST(MultiLineEditW, WithoutAWindowStaysNarrowAndHasNoText)
{
    Owner owner;
    MultiLineEditW edit(&owner, 1, POINT{0, 0}, SIZE{200, 80});
    edit.Value(wide(u"text"));
    edit.Destroy();
    EXPECT_FALSE(edit.isUnicode());
    EXPECT_EQ(edit.Value(), "");
    EXPECT_EQ(edit.Value(wide(u"neu")), wide(u"neu"));
    edit.Show(); // nothing to show and nothing to re-create
    EXPECT_FALSE(edit.IsVisible());
}

TEST(MultiLineEditW, FontAssignmentDoesNotRescale)
{
    Owner owner;
    MultiLineEditW edit(&owner, 1, POINT{0, 0}, SIZE{200, 80});
    const Font big("Arial", 28, true);
    EXPECT_EQ(edit.assignFont(big).PointSize(), 28);
    EXPECT_EQ(edit.CurrentFont().PointSize(), 28);
    EXPECT_EQ(edit.Size().cx, 200);
    EXPECT_EQ(edit.Size().cy, 80);
}

} // namespace
