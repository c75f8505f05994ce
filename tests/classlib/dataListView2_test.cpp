// Data list view: one column per server field, sized from the field length and the font's glyph
// widths, captions in proper case; a font change lays the columns out again and reloads the rows.
#include "classlib/dataListView2.h"

#include "platform/gdi/gdi_qt.h"
#include "platform/gui/application.h"
#include "platform/gui/handle_qt.h"

#include <QFont>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class Owner : public TopAppWindow {
public:
    Owner() { Size(SIZE{600, 400}); }
};

// Measures every character 10 pixels wide, digits digitWidth; counts the layouts.
class MeasuredView : public DataListView2 {
public:
    explicit MeasuredView(Window* owner) : DataListView2(owner, 1, POINT{0, 0}, SIZE{500, 300}) {}
    int GetStringWidth(const std::string& text) const override
    {
        int px = 0;
        for (const char c : text)
            px += (c >= '0' && c <= '9') ? digitWidth : 10;
        return px;
    }
    void AutoLayout() override
    {
        ++layouts;
        DataListView2::AutoLayout();
    }
    int digitWidth = 10;
    int layouts = 0;
};

DataField field(const std::string& name, char type, int length, const std::string& caption)
{
    DataField f;
    f.Spec.Name = name;
    f.Spec.ValType = type;
    f.Spec.Length = length;
    f.Spec.Label = HyperLabel{name, caption, {}, {}};
    f.Label = f.Spec.Label;
    return f;
}

TEST(DataListView2, ColumnWidthsFollowTheWidthRule)
{
    struct Case {
        char type;
        int length;
        const char* caption;
        int digitWidth;
        int pixels;
        int chars;
    };
    const Case cases[] = {
        {'C', 10, "NAME", 10, 1720 * 10 / 172 + 20, 10}, // the weighted sample of 1720 px: 120
        {'C', 10, "NAME", 8, 1700 * 10 / 172 + 20, 10},  // whole-number division drops the rest
        {'M', 10, "NOTE", 8, 1700 * 10 / 172 + 20, 10},
        {'N', 10, "WERT", 8, 80 + 20, 10},               // numbers by the digits alone
        {'d', 10, "DATUM", 8, 80 + 20, 10},              // and any other type letter
        {'N', 2, "X", 8, 80 * 4 / 10 + 20, 4},           // 2 characters count as 4
        {'C', 80, "TEXT", 10, 500 + 20, 50},             // 80 characters count as 50
        {'N', 3, "A LONG CAPTION", 8, 140 + 15, 4},      // caption wider: its width plus 15
    };
    for (const Case& c : cases) {
        Owner owner;
        MeasuredView view(&owner);
        view.digitWidth = c.digitWidth;
        auto server = std::make_shared<ArrayServer>();
        server->AddField(field("F", c.type, c.length, c.caption));
        view.Server(server);
        ASSERT_EQ(view.ColumnCount(), 1);
        EXPECT_EQ(view.GetColumnWidth(0), c.pixels) << c.type << c.length << c.caption;
        EXPECT_EQ(view.GetColumn(1)->StoredWidth(), c.chars) << c.type << c.length;
        EXPECT_EQ(calculateNewWidth(*view.GetColumn(1), 1, &view), c.chars);
    }
}

TEST(DataListView2, WithoutAListViewNothingIsMeasured)
{
    ListViewColumn column(12, HyperLabel{"A", "A", {}, {}});
    column.StoredWidth(12);
    EXPECT_EQ(calculateNewWidth(column, 1, nullptr), 0);
    EXPECT_EQ(column.StoredWidth(), 0);
}

TEST(DataListView2, SkippedFieldLeavesLaterColumnsSizedAsThemselves)
{
    Owner owner;
    MeasuredView view(&owner);
    auto server = std::make_shared<ArrayServer>();
    server->AddField(field("A", 'C', 10, "A"));
    server->AddField(std::nullopt);
    server->AddField(field("B", 'N', 20, "B"));
    server->AddRecord({"eins", "", "1"});
    server->AddRecord({"zwei", "", "2"});
    view.Server(server);
    ASSERT_EQ(view.ColumnCount(), 2);
    EXPECT_EQ(view.GetColumnWidth(0), 120);
    EXPECT_EQ(view.GetColumnWidth(1), 100 * 20 / 10 + 20);
    EXPECT_EQ(view.GetColumn(2)->GetFieldSpec().Name, "B");
    // The rows show each column's own field.
    ASSERT_EQ(view.ItemCount(), 2);
    EXPECT_EQ(view.GetItemText(2, 1), "zwei");
    EXPECT_EQ(view.GetItemText(2, 2), "2");
}

TEST(DataListView2, CaptionsInProperCase)
{
    const std::pair<std::string, std::string> cases[] = {
        {"FIRST NAME", "First Name"},
        {"first  name", "First  Name"},
        {"\xc3\x84RGER \xc3\xbc" "BER", "\xc3\x84rger \xc3\x9c" "ber"}, // ÄRGER üBER -> Ärger Über
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(properCase(in), out) << in;

    Owner owner;
    MeasuredView view(&owner);
    auto server = std::make_shared<ArrayServer>();
    server->AddField(field("NACHNAME", 'C', 10, "FAMILY NAME"));
    view.Server(server);
    EXPECT_EQ(view.GetColumn(1)->Caption(), "Family Name");
}

TEST(DataListView2, FontChangesLayOutAgainAndReloadTheRows)
{
    Owner owner;
    MeasuredView view(&owner);
    auto server = std::make_shared<ArrayServer>();
    server->AddField(field("A", 'C', 10, "A"));
    server->AddRecord({"x"});
    view.Server(server);
    EXPECT_EQ(view.font(), nullptr);

    auto small = std::make_shared<const Font>("Arial", 8);
    const int before = view.layouts;
    EXPECT_EQ(view.font(small), small);
    EXPECT_EQ(view.layouts, before + 1);
    EXPECT_EQ(view.ItemCount(), 1); // rows back after the layout deleted them
    EXPECT_EQ(widgetFromHwnd(view.Handle())->font().pixelSize(), small->PixelSize());

    // The same font object again does nothing.
    view.font(small);
    EXPECT_EQ(view.layouts, before + 1);

    // None after a font: the default GUI font, laid out again.
    EXPECT_EQ(view.font(nullptr), nullptr);
    EXPECT_EQ(view.layouts, before + 2);
    const QFont* guiFont = gdiFontOf(GetStockObject(DEFAULT_GUI_FONT));
    ASSERT_NE(guiFont, nullptr);
    EXPECT_EQ(widgetFromHwnd(view.Handle())->font(), *guiFont);
}

TEST(DataListView2, ColumnsAreMeasuredInTheNewFont)
{
    Owner owner;
    DataListView2 view(&owner, 1, POINT{0, 0}, SIZE{500, 300});
    auto server = std::make_shared<ArrayServer>();
    server->AddField(field("A", 'C', 20, "A"));
    view.Server(server);
    view.font(std::make_shared<const Font>("DejaVu Sans", 8));
    const int narrow = view.GetColumnWidth(0);
    view.font(std::make_shared<const Font>("DejaVu Sans", 24));
    const int wide = view.GetColumnWidth(0);
    EXPECT_GT(narrow, 20);
    EXPECT_GT(wide, 2 * narrow);
}

TEST(DataListView2, OnlyAnAskedRescaleResizesTheControl)
{
    Owner owner;
    DataListView2 view(&owner, 1, POINT{0, 0}, SIZE{300, 200});
    view.font(std::make_shared<const Font>("DejaVu Sans", 8));
    const SIZE before = view.Size();
    view.assignFont(std::make_shared<const Font>("DejaVu Sans", 24));
    EXPECT_EQ(view.Size().cx, before.cx);
    EXPECT_EQ(view.Size().cy, before.cy);
    view.font(std::make_shared<const Font>("DejaVu Sans", 8), true);
    EXPECT_LT(view.Size().cx, before.cx);
    EXPECT_LT(view.Size().cy, before.cy);
}

} // namespace

namespace {

// The platform list view's own layout, which DataListView2 replaces: captions as the server gives
// them, widths from the field length alone.
TEST(DataListView, OwnLayoutAndRows)
{
    Owner owner;
    DataListView view(&owner, 1, POINT{0, 0}, SIZE{500, 300});
    auto server = std::make_shared<ArrayServer>();
    server->AddField(field("A", 'C', 6, "FIRST"));
    server->AddField(field("B", 'N', 3, "SECOND"));
    server->AddRecord({"eins", "1"});
    server->AddRecord({"zwei"}); // a missing value reads empty
    view.Server(server);
    ASSERT_EQ(view.ColumnCount(), 2);
    EXPECT_EQ(view.GetColumn(1)->Caption(), "FIRST");
    EXPECT_EQ(view.GetColumnWidth(0), 6 * view.GetStringWidth("x"));
    EXPECT_EQ(view.GetItemText(1, 2), "1");
    EXPECT_EQ(view.GetItemText(2, 2), "");
    EXPECT_EQ(view.GetItemText(3, 1), "");
    EXPECT_FALSE(view.SetColumnWidth(2, 50));
    EXPECT_EQ(view.GetColumn(3), nullptr);

    view.Server(nullptr); // columns stay, rows go
    EXPECT_EQ(view.ItemCount(), 0);
}

} // namespace
