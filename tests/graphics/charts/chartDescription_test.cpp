// The chart description's completion (defaults written back), the coordinate mapping, automatic
// scaling and the prepared data arrays.
#include "chartTestUtil.h"

#include <cmath>

using namespace charttest;

namespace {

// Discards the returned ChartDescription and hands back the same shared vector, so callers read
// the defaults that completeChartDescription wrote into it.
Array completed(Graphics& g, const Array& a)
{
    completeChartDescription(g, a);
    return a;
}

// A description with some elements set (1-based).
Array described(std::initializer_list<std::pair<std::size_t, ArrayValue>> set)
{
    // The vector starts empty, so arraySetElement must lengthen it to reach each element; elements
    // not named stay absent for completion to fill in.
    auto a = std::make_shared<std::vector<ArrayValue>>();
    for (const auto& [e, v] : set)
        arraySetElement(a, e, v);
    return a;
}

// True only for a dimension object of exactly w by h; a plain number in that slot, such as a font
// size given as 12, gives false.
bool isDimension(const Array& a, std::size_t e, double w, double h)
{
    const ArrayValue& v = arrayElement(a, e);
    return v.isDimension() && std::get<ArrayDimension>(v.v) == ArrayDimension{w, h};
}

} // namespace

TEST(ChartDescription, EmptyDescriptionGetsTheFullDefaultChart)
{
    Canvas cv;
    // Three distinct context colours let each default colour element be traced to its source: 12
    // takes the text colour, 22 and 57 the line colour, and 53 the fill colour.
    cv.g.setStringColor(ColorArg(Color(1, 2, 3)));
    cv.g.setLineColor(ColorArg(Color(4, 5, 6)));
    cv.g.setFillColor(ColorArg(Color(7, 8, 9)));
    auto a = std::make_shared<std::vector<ArrayValue>>();
    const ChartDescription d = completeChartDescription(cv.g, a);
    // An empty description is lengthened to exactly 59 elements, the full default chart.
    ASSERT_EQ(a->size(), 59u);
    const std::vector<std::pair<std::size_t, double>> numbers = {
        {1, -100}, {2, 100}, {3, -100}, {4, 100}, {5, 20}, {6, 2}, {7, 10}, {8, 0}, {9, 3}, {10, 0}, {14, 0},
        {16, 0},   {17, 0},  {20, 0},   {21, 0},  {23, 0}, {24, 2}, {25, -100}, {26, 100}, {29, 20}, {30, 1},
        {45, 0},   {49, 1},  {51, 0},   {52, 0},  {54, 0}, {56, 0}, {58, 4},   {59, 4}};
    for (const auto& [e, v] : numbers)
        EXPECT_EQ(num(a, e), v) << "element " << e;
    EXPECT_EQ(std::get<std::string>(arrayElement(a, 15).v), "");
    EXPECT_TRUE(isDimension(a, 13, 6, 9));
    EXPECT_TRUE(isDimension(a, 19, 8, 12));
    EXPECT_TRUE(isDimension(a, 37, 6, 9));
    EXPECT_TRUE(arrayElement(a, 11).isCallable());
    EXPECT_EQ(std::get<ArrayColor>(arrayElement(a, 12).v), (ArrayColor{1, 2, 3}));
    EXPECT_EQ(std::get<ArrayColor>(arrayElement(a, 22).v), (ArrayColor{4, 5, 6}));
    EXPECT_EQ(std::get<ArrayColor>(arrayElement(a, 53).v), (ArrayColor{7, 8, 9}));
    EXPECT_EQ(std::get<ArrayColor>(arrayElement(a, 57).v), (ArrayColor{4, 5, 6}));
    // Element 55 must exist as an array and be empty; it is the tick output list that
    // paintChartEmpty fills.
    ASSERT_TRUE(sub(a, 55));
    EXPECT_TRUE(sub(a, 55)->empty());
    // The default label: no decimals, no leading blanks.
    const auto label = [&](double v) { return std::get<std::string>(d.x.formatter(v).v); };
    EXPECT_EQ(label(-20), "-20");
    EXPECT_EQ(label(12.6), "13");
    EXPECT_EQ(label(-0.2), "0");
}

TEST(ChartDescription, UnusableElementsTakeTheirDefaultsAndGoodOnesStayAsGiven)
{
    Canvas cv;
    struct Case {
        const char* name;
        Array description;
        std::vector<std::pair<std::size_t, double>> expect; // element, number written or kept
    };
    // The first case shows the value range following the offsets: a start of 50 gets an end of
    // 250, 200 past it like the default -100 to 100, and elements 3 and 4 copy 50 and 250. A step
    // is kept only between a thousandth and the whole span: 10 over 0 to 10 stays, while 0.001 and
    // 10.5 fall back to 1.
    const Case cases[] = {
        {"start 50 gives end 250", described({{1, 50.0}}), {{1, 50}, {2, 250}, {3, 50}, {4, 250}}},
        {"reversed offsets", described({{1, 100.0}, {2, -100.0}}), {{1, 100}, {2, -100}, {3, -100}, {4, 100}, {21, 1}}},
        {"step below a thousandth", described({{3, 0.0}, {4, 10.0}, {5, 0.001}}), {{5, 1}}},
        {"step of the whole span", described({{3, 0.0}, {4, 10.0}, {5, 10.0}}), {{5, 10}}},
        {"step beyond the span", described({{3, 0.0}, {4, 10.0}, {5, 10.5}}), {{5, 1}}},
        {"whole number given as 2.0 stays", described({{6, 2.0}, {30, 2.6}}), {{6, 2}, {30, 2.6}}},
        {"tick mode 4 refused", described({{6, 4.0}}), {{6, 2}}},
        {"label font 12 stays 12", described({{13, 12.0}}), {{13, 12}}},
        {"size mode 3 refused", described({{58, 3.0}}), {{58, 4}}},
        {"colour code 400 kept", described({{12, 400.0}}), {{12, 400}}},
        {"out of range offset", described({{1, 2e9}}), {{1, -100}, {2, 100}}},
        {"negative gap kept", described({{14, -5.0}}), {{14, -5}}},
        {"text where a number belongs", described({{7, "ten"}}), {{7, 10}}},
        {"direction flag overwritten", described({{21, 7.0}, {45, 1.0}}), {{21, 0}, {45, 0}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Completion rewrites the description in place, so the expected numbers are read from the
        // case's own array.
        completed(cv.g, k.description);
        for (const auto& [e, v] : k.expect)
            EXPECT_EQ(num(k.description, e), v) << "element " << e;
    }
    // Sizes: a number out of range and an object one wide are replaced by the default dimension.
    auto sizes = described({{13, 60.0}, {37, ArrayDimension{1, 9}}, {19, ArrayDimension{20, 30}}});
    const ChartDescription d = completeChartDescription(cv.g, sizes);
    EXPECT_TRUE(isDimension(sizes, 13, 6, 9));
    EXPECT_TRUE(isDimension(sizes, 37, 6, 9));
    EXPECT_TRUE(isDimension(sizes, 19, 20, 30));
    // Element 19 is also what the returned description uses as the X title font.
    EXPECT_EQ(d.x.titleFont, (ArrayDimension{20, 30}));
    // A colour slot holding a text gets a colour object of the current text colour.
    auto colour = described({{12, "red"}});
    completed(cv.g, colour);
    EXPECT_TRUE(arrayElement(colour, 12).isColor());
}

TEST(ChartDescription, TitleSideAndPositionGoTogether)
{
    Canvas cv;
    struct Case {
        const char* name;
        Array description;
        double side, position;
    };
    // Side and position come as a pair. A title alone gets 4 and 4, an empty title forces both to
    // 0 even with a side given, a refused side 3 falls back to 4 and 4, and position 0 also clears
    // the side.
    const Case cases[] = {
        {"title alone", described({{15, "Time"}}), 4, 4},
        {"empty title with a side", described({{16, 1.0}}), 0, 0},
        {"side 3 refused", described({{15, "Time"}, {16, 3.0}}), 4, 4},
        {"position 0 clears the side", described({{15, "Time"}, {16, 1.0}, {17, 0.0}}), 0, 0},
        {"both given", described({{15, "Time"}, {16, 2.0}, {17, 3.0}}), 2, 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        completed(cv.g, k.description);
        EXPECT_EQ(num(k.description, 16), k.side);
        EXPECT_EQ(num(k.description, 17), k.position);
    }
}

TEST(ChartDescription, LongDescriptionKeepsItsTailAndTickOutputIsEmptiedEveryCall)
{
    Canvas cv;
    // Seventy preset elements: completion must neither truncate past its 59 defaults nor touch
    // elements 60 to 70.
    auto a = std::make_shared<std::vector<ArrayValue>>(70);
    for (std::size_t e = 60; e <= 70; ++e)
        arraySetElement(a, e, static_cast<double>(e));
    // Element 55 is emptied on each call, even when it arrives holding values.
    arraySetElement(a, 55, arr({1.0, 2.0}));
    completed(cv.g, a);
    ASSERT_EQ(a->size(), 70u);
    for (std::size_t e = 60; e <= 70; ++e)
        EXPECT_EQ(num(a, e), static_cast<double>(e));
    EXPECT_TRUE(sub(a, 55)->empty());
    // No description at all: the defaults are used for the call.
    cv.g.paintChartEmpty(200, 150);
    // With the default offsets each axis is 200 pixels long, so two axes plus their ticks exceed
    // 400 black pixels.
    EXPECT_GT(pixeltest::count(cv.image(), RGB(0, 0, 0)), 400);
}

TEST(ChartMapping, ValuesLandOnTheAxisByTheMapping)
{
    Canvas cv;
    auto a = described({{1, 100.0}, {2, -100.0}, {3, 0.0}, {4, 50.0}, {25, -20.0}, {26, 180.0}, {27, 10.0}, {28, 20.0}});
    completed(cv.g, a);
    // Origin at x0 300, y0 100. X offsets 100 to -100 span values 0 to 50, so each unit is -4
    // pixels: X(25) = 300 + 100 - 100 = 300. Y offsets -20 to 180 span values 10 to 20, so Y(10) =
    // 100 - 20 = 80.
    const ChartMapping m = readChartMapping(a, 300, 100);
    ASSERT_TRUE(m.valid);
    // Reversed X: the value 0 at x0 + 100, 50 at x0 - 100.
    EXPECT_DOUBLE_EQ(m.X(0), 400);
    EXPECT_DOUBLE_EQ(m.X(50), 200);
    EXPECT_DOUBLE_EQ(m.X(25), 300);
    EXPECT_DOUBLE_EQ(m.Y(10), 80);
    EXPECT_DOUBLE_EQ(m.Y(20), 280);
    // Equal values or offsets, or a number missing: the data charts cannot place anything.
    EXPECT_FALSE(readChartMapping(described({{1, 10.0}, {2, 10.0}, {3, 0.0}, {4, 1.0}, {25, 0.0}, {26, 1.0},
                                             {27, 0.0}, {28, 1.0}}),
                                  0, 0)
                     .valid);
    // Values 5 and 5 leave no value span, so no scale can be found.
    EXPECT_FALSE(readChartMapping(described({{1, 0.0}, {2, 10.0}, {3, 5.0}, {4, 5.0}, {25, 0.0}, {26, 1.0},
                                             {27, 0.0}, {28, 1.0}}),
                                  0, 0)
                     .valid);
    // A null description gives an invalid mapping instead of a crash.
    EXPECT_FALSE(readChartMapping(nullptr, 0, 0).valid);
}

TEST(AutoScale, WorkedTable)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        int intervals;
        double lower, upper, step;
        double start, end, shift; // re-divided offsets and origin shift (NaN: not re-divided)
    };
    const double no = std::nan("");
    // In "-37 to 12" the range -38 to 13 is 51 units over 200 pixels. Value 0 lies 38/51 of the
    // way up, 149.0196 pixels from the start, so the origin moves there: y0 grows by 49.0196 and
    // the offsets become -149.0196 and 50.9804. In the other cases no redivision happens, and the
    // offsets and y0 stay as they are.
    const Case cases[] = {
        {"12 to 37", {12, 20, 37}, 5, 10, 38, 6, no, no, no},
        {"2 to 95", {2, 50, 95}, 10, 0, 96, 10, no, no, no},
        {"0 to 100", {0, 100}, 10, 0, 110, 20, no, no, no},
        {"-37 to 12", {-37, 0, 12}, 5, -38, 13, 20, -149.0196, 50.9804, 49.0196},
        {"all 5", {5, 5}, 4, 2, 11, 3, no, no, no},
        {"all -5", {-5, -5}, 4, -11, -2, 3, -200, 0, 100},
        {"all 0", {0, 0}, 4, 0, 0.1, 0.1, no, no, no},
        {"0.05 to 0.8", {0.05, 0.8}, 4, 0, 0.9, 1, no, no, no},
        {"40 to 60", {40, 60}, 5, 40, 61, 5, no, no, no},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Canvas cv;
        auto chart = described({{1, -100.0}, {2, 100.0}, {25, -100.0}, {26, 100.0}});
        auto data = std::make_shared<std::vector<ArrayValue>>();
        for (std::size_t i = 0; i < k.values.size(); ++i)
            data->emplace_back(arr({static_cast<double>(i), k.values[i]}));
        double x0 = 500, y0 = 400;
        // X interval count 0 and Y interval count k.intervals; x0 and y0 are passed so that any
        // origin shift can be seen.
        cv.g.setAutoScale(chart, data, 0, k.intervals, {}, &x0, &y0);
        EXPECT_NEAR(num(chart, 27), k.lower, 1e-9);
        EXPECT_NEAR(num(chart, 28), k.upper, 1e-9);
        EXPECT_NEAR(num(chart, 29), k.step, 1e-9);
        if (std::isnan(k.start)) {
            EXPECT_EQ(num(chart, 25), -100);
            EXPECT_EQ(y0, 400);
        } else {
            EXPECT_NEAR(num(chart, 25), k.start, 1e-3);
            EXPECT_NEAR(num(chart, 26), k.end, 1e-3);
            EXPECT_NEAR(y0, 400 + k.shift, 1e-3);
        }
        // The X interval count 0 leaves the X axis alone.
        EXPECT_EQ(arrayElement(chart, 3).isNil(), true);
        EXPECT_EQ(x0, 500);
    }
}

TEST(AutoScale, ModesTakeTheYRangeFromTheirRows)
{
    Canvas cv;
    struct Case {
        const char* name;
        int mode;
        Array data;
        double lower, upper;
    };
    const Case cases[] = {
        // Sums 5 and 5 with the first component 2, zero forced in: 0 to 5 before rounding.
        {"mode 1 sums", 1, arr({arr({1.0, arr({2.0, 3.0})}), arr({2.0, arr({4.0, 1.0})})}), 0, 5.1},
        {"mode 2 components", 2, arr({arr({1.0, arr({2.0, 30.0})}), arr({2.0, arr({4.0, 1.0})})}), 0, 31},
        {"mode 3 zero forced", 3, arr({arr({1.0, 40.0}), arr({2.0, 60.0})}), 0, 61},
        {"mode 0 keeps 40", 0, arr({arr({1.0, 40.0}), arr({2.0, 60.0})}), 40, 61},
        {"mode not a number counts as 0", -1, arr({arr({1.0, 40.0}), arr({2.0, 60.0})}), 40, 61},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto chart = described({{1, -100.0}, {2, 100.0}, {25, -100.0}, {26, 100.0}});
        // A case mode of -1 passes the text "x" instead of a number, to show that a non-numeric
        // mode is read as mode 0.
        cv.g.setAutoScale(chart, k.data, 4, 5, k.mode < 0 ? ArrayValue("x") : ArrayValue(k.mode));
        EXPECT_NEAR(num(chart, 27), k.lower, 1e-9);
        EXPECT_NEAR(num(chart, 28), k.upper, 1e-9);
        // The X range always comes from element 1 (1 to 2, no zero forced in).
        EXPECT_NEAR(num(chart, 3), 1, 1e-9);
        EXPECT_NEAR(num(chart, 4), 2.1, 1e-9);
    }
    // Empty data: nothing read or written, nothing crashes.
    auto chart = described({{1, -100.0}});
    // Empty data, null data and a null chart each return without writing, so the chart keeps its
    // single element.
    cv.g.setAutoScale(chart, std::make_shared<std::vector<ArrayValue>>(), 5, 5);
    cv.g.setAutoScale(chart, nullptr, 5, 5);
    cv.g.setAutoScale(nullptr, arr({arr({1.0, 2.0})}), 5, 5);
    EXPECT_EQ(chart->size(), 1u);
    // A description shorter than the elements it needs is lengthened, never read past; rows
    // without their elements count as 0.
    auto shortChart = described({{1, -100.0}});
    double y0 = 10;
    // The Y values -5, 0 and 0 give -5 to 0, widened to -5.1 to 0.1. The description grows to 29
    // because the Y step is written to element 29. Only y0 is passed, with x0 left null.
    cv.g.setAutoScale(shortChart, arr({arr({1.0, -5.0}), arr({2.0}), "x"}), 0, 4, 0, nullptr, &y0);
    ASSERT_EQ(shortChart->size(), 29u);
    EXPECT_NEAR(num(shortChart, 27), -5.1, 1e-9);
    EXPECT_NEAR(num(shortChart, 28), 0.1, 1e-9);
    EXPECT_TRUE(std::isfinite(y0));
}

TEST(DataArrays, LogarithmicCopiesShareNothingWithTheSource)
{
    Canvas cv;
    const auto log10 = [](double v) { return std::log10(v); };
    auto source = arr({arr({1.0, arr({10.0, 100.0})}), arr({2.0, arr({1000.0})})});
    // Mode 1 applies the Y function to each component of a row's vector: 10, 100 and 1000 become
    // 1, 2 and 3, while the source keeps its numbers and its own row arrays.
    Array copy = cv.g.setLogarithmic(source, nullptr, log10, 1);
    EXPECT_EQ(numbers(sub(sub(copy, 1), 2)), (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(numbers(sub(sub(copy, 2), 2)), (std::vector<double>{3.0}));
    EXPECT_EQ(numbers(sub(sub(source, 1), 2)), (std::vector<double>{10.0, 100.0}));
    EXPECT_NE(sub(copy, 1), sub(source, 1));
    // Mode 0 keeps further elements; mode 7 changes only x; a mode that is no number is mode 0.
    auto rows3 = arr({arr({10.0, 100.0, 5.0})});
    // Row {10, 100, 5}: mode 0 takes the log of x and y to give 1, 2, and keeps the third element
    // 5. Mode 7 changes only x, so 100 stays.
    EXPECT_EQ(numbers(sub(cv.g.setLogarithmic(rows3, log10, log10, 0), 1)), (std::vector<double>{1, 2, 5}));
    EXPECT_EQ(numbers(sub(cv.g.setLogarithmic(rows3, log10, log10, 7), 1)), (std::vector<double>{1, 100, 5}));
    EXPECT_EQ(numbers(sub(cv.g.setLogarithmic(rows3, log10, log10, {}), 1)), (std::vector<double>{1, 2, 5}));
    // A null source gives an empty array, not a null one.
    EXPECT_TRUE(cv.g.setLogarithmic(nullptr, log10, log10)->empty());
}

TEST(DataArrays, SampledFunctionRunsFromTheSmallerEnd)
{
    Canvas cv;
    const auto square = [](double v) { return v * v; };
    const auto xs = [](const Array& a) {
        std::vector<double> out;
        for (const ArrayValue& r : *a)
            out.push_back(std::get<double>((*std::get<Array>(r.v))[0].v));
        return out;
    };
    // With n points evenly spaced from the lower to the upper end inclusive, 0 to 1 over 5 points
    // steps by 1/4.
    EXPECT_EQ(xs(cv.g.setMathGraphArray(square, 0, 1, 5)), (std::vector<double>{0, 0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(xs(cv.g.setMathGraphArray(square, 1, 0, 3)), (std::vector<double>{0, 0.5, 1}));
    // The third row of 1 to 0 has x 1, so its second element, the square, is 1.
    EXPECT_EQ(num(sub(cv.g.setMathGraphArray(square, 1, 0, 3), 3), 2), 1.0);
    EXPECT_EQ(xs(cv.g.setMathGraphArray(square, 2, 2, 3)), (std::vector<double>{2, 2, 2}));
    // One point is the lower end; none or a negative count gives no rows; no 16-bit limit.
    EXPECT_EQ(xs(cv.g.setMathGraphArray(square, 3, 1, 1)), (std::vector<double>{1}));
    EXPECT_TRUE(cv.g.setMathGraphArray(square, 0, 1, 0)->empty());
    EXPECT_TRUE(cv.g.setMathGraphArray(square, 0, 1, -4)->empty());
    const Array many = cv.g.setMathGraphArray(square, 0, 1, 70000);
    ASSERT_EQ(many->size(), 70000u);
    // The last of the 70000 rows carries the upper end 1 as its x.
    EXPECT_EQ(num(sub(many, 70000), 1), 1.0);
}
