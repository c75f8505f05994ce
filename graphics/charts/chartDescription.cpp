// Completion of the chart description and the chart coordinate mapping.
#include "graphics/charts/chartDescription.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace chartval {

// A colour element is either a number, read as a colour-table code, or a colour object. Every
// other value is refused, so the reader falls back to its default.
bool isColour(const ArrayValue& v) { return v.isNumber() || v.isColor(); }

// A colour object is converted by its red, green and blue parts. Any other value goes through
// numberOr, so a value that is not a number becomes code 16.
ColorArg colourArg(const ArrayValue& v)
{
    if (v.isColor()) {
        const ArrayColor& c = std::get<ArrayColor>(v.v);
        return ColorArg(Color(c.red, c.green, c.blue));
    }
    return ColorArg(v.numberOr(16.0));
}

// Defaults for colour elements are written back into the description in this form, as colour
// objects.
ArrayValue colourObject(COLORREF rgb)
{
    const Color c = Graphics::changeRgb2Color(rgb);
    return ArrayValue(ArrayColor{c.red, c.green, c.blue});
}

// Only a number exactly equal to 1 counts. The value 2, the string "1" or any other type leaves
// the option off.
bool isOne(const ArrayValue& v) { return v.isNumber() && std::get<double>(v.v) == 1.0; }

// The shared array itself is returned, so writes through the result reach the caller's data.
Array arrayOf(const ArrayValue& v) { return v.isArray() ? std::get<Array>(v.v) : nullptr; }

double number(const ArrayValue& v, double fallback) { return v.numberOr(fallback); }

// Scales, rounds and scales back. For example, roundTo(1.25, 1) gives 12.5, which std::round takes
// to 13, so the result is 1.3. A negative decimals count rounds to tens, hundreds and so on.
double roundTo(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    return std::round(v * f) / f;
}

} // namespace chartval

using namespace chartval;

bool ChartAxis::scalable() const
{
    // k() divides the offset length by the value span. Comparing the ends first rules out division
    // by zero. The finite and non-zero test also catches quotients that overflow or underflow.
    const double kk = k();
    return emin != emax && v1 != v2 && std::isfinite(kk) && kk != 0.0;
}

namespace {

// The default label text: the value with no decimal places, without leading blanks.
ArrayValue defaultLabel(double v)
{
    const double r = std::round(v) + 0.0; // no "-0"
    char buf[64];
    // Rounding -0.4 gives -0. The comparison treats it as 0, so it prints as "0".
    std::snprintf(buf, sizeof buf, "%.0f", r == 0.0 ? 0.0 : r);
    return ArrayValue(std::string(buf));
}

// Reads elements by their 1-based numbers from the shared array. Each reader returns a usable
// element as it stands. Otherwise it writes the default into the array, so the caller's
// description ends up completed.
class Completion {
public:
    Completion(const Array& a) : a_(a) {}

    // The element number must lie between 1 and the array size. completeChartDescription resizes
    // the array to kChartElements before reading.
    const ArrayValue& at(std::size_t e) const { return (*a_)[e - 1]; }
    void put(std::size_t e, ArrayValue v) { (*a_)[e - 1] = std::move(v); }

    // The range check is inclusive. A non-number or an out-of-range value is replaced by def, both
    // in the array and in the result.
    double number(std::size_t e, double lo, double hi, double def)
    {
        const ArrayValue& v = at(e);
        if (v.isNumber()) {
            const double d = std::get<double>(v.v);
            if (d >= lo && d <= hi)
                return d;
        }
        put(e, def);
        return def;
    }
    // A whole number in range; refused values (and those the test refuses) take the default.
    int wholeNumber(std::size_t e, int lo, int hi, int def, int refused = -999999)
    {
        const ArrayValue& v = at(e);
        if (v.isNumber()) {
            // The range is checked on the result of whole(), not on the raw value.
            const LONG n = whole(std::get<double>(v.v));
            if (n >= lo && n <= hi && n != refused)
                return static_cast<int>(n);
        }
        put(e, def);
        return def;
    }
    ArrayValue colour(std::size_t e, const ArrayValue& def)
    {
        if (isColour(at(e)))
            return at(e);
        put(e, def);
        return def;
    }
    // A single number sets both width and height, while a dimension object sets each one. Both
    // must lie in 2..50. For example, 5 gives 5 by 5, and a dimension of 1 by 9 is replaced by the
    // default.
    ArrayDimension size(std::size_t e, ArrayDimension def)
    {
        const ArrayValue& v = at(e);
        bool given = false;
        double w = 0, h = 0;
        if (v.isNumber()) {
            w = h = static_cast<double>(whole(std::get<double>(v.v)));
            given = true;
        } else if (v.isDimension()) {
            const ArrayDimension& d = std::get<ArrayDimension>(v.v);
            w = static_cast<double>(whole(d.width));
            h = static_cast<double>(whole(d.height));
            given = true;
        }
        if (given && w >= 2 && w <= 50 && h >= 2 && h <= 50)
            return ArrayDimension{w, h};
        put(e, def);
        return def;
    }

private:
    Array a_;
};

} // namespace

ChartDescription completeChartDescription(Graphics& g, const Array& chart)
{
    // A null description is completed into a fresh array the caller never sees. A short array is
    // lengthened in place, and a longer one keeps its extra elements.
    Array a = chart ? chart : std::make_shared<std::vector<ArrayValue>>();
    if (a->size() < kChartElements)
        a->resize(kChartElements);
    Completion c(a);
    ChartDescription d;
    // Colour defaults come from the current text, line and fill colours. The same incomplete
    // description can therefore complete differently under another drawing state.
    const ArrayValue textColour = colourObject(g._nTextColor);
    const ArrayValue lineColour = colourObject(g._nLineColor);
    const ArrayValue fillColour = colourObject(g._nFillColor);
    for (int axis = 0; axis < 2; ++axis) {
        ChartAxis& ax = axis == 0 ? d.x : d.y;
        // Y axis element j is X axis element j plus 24. X uses elements 1 to 24, Y uses 25 to 48.
        const std::size_t b = axis == 0 ? 0 : 24;
        const double start = c.number(b + 1, -1e9, 1e9, -100);
        // The default end depends on the start already read. A start of 50 with no end gives an
        // end of 250.
        const double end = c.number(b + 2, -1e9, 1e9, start + 200);
        // Offsets are kept sorted, and the direction survives only in reversed. A start of 100 and
        // an end of -100 give emin -100, emax 100 and reversed true.
        ax.reversed = start > end;
        ax.emin = std::min(start, end);
        ax.emax = std::max(start, end);
        ax.v1 = c.number(b + 3, -1e9, 1e9, ax.emin);
        ax.v2 = c.number(b + 4, -1e9, 1e9, ax.emax);
        const double span = std::abs(ax.v2 - ax.v1);
        // The step must lie between a thousandth of the value span and the whole span. With values
        // -100 and 100 the span is 200, so a step outside 0.2..200 becomes 20.
        ax.step = c.number(b + 5, span / 1000, span, span / 10);
        // The default tick mode is 2 for X and 1 for Y.
        ax.tickMode = c.wholeNumber(b + 6, 0, 3, axis == 0 ? 2 : 1);
        ax.tickLength = c.number(b + 7, 0, 1000, 10);
        ax.tickAlign = c.wholeNumber(b + 8, 0, 2, 0);
        ax.labelSide = c.wholeNumber(b + 9, 0, 3, 3);
        ax.labelOrientation = c.wholeNumber(b + 10, 0, 1, 0);
        if (c.at(b + 11).isCallable()) {
            ax.formatter = std::get<ArrayCallable>(c.at(b + 11).v);
        } else {
            ax.formatter = defaultLabel;
            c.put(b + 11, ArrayValue(ArrayCallable(defaultLabel)));
        }
        ax.labelColour = c.colour(b + 12, textColour);
        ax.labelFont = c.size(b + 13, ArrayDimension{6, 9});
        // A negative gap is taken as its size. The array keeps the value the caller gave, for
        // example -5.
        ax.labelGap = std::abs(c.number(b + 14, -1e9, 1e9, 0));
        if (std::holds_alternative<std::string>(c.at(b + 15).v)) {
            ax.title = std::get<std::string>(c.at(b + 15).v);
        } else {
            ax.title.clear();
            c.put(b + 15, std::string());
        }
        // Without a title, side and position default to 0. With a title, both default to 4.
        const int titled = ax.title.empty() ? 0 : 4;
        // Side 3 lies inside the range but is refused, so it takes the default.
        ax.titleSide = c.wholeNumber(b + 16, 0, 4, titled, 3);
        ax.titlePosition = c.wholeNumber(b + 17, 0, 4, titled);
        // A title needs both a side and a position. If either is 0, both become 0 in the result
        // and in the array.
        if (ax.titleSide == 0 || ax.titlePosition == 0) {
            ax.titleSide = ax.titlePosition = 0;
            c.put(b + 16, 0);
            c.put(b + 17, 0);
        }
        ax.titleColour = c.colour(b + 18, textColour);
        ax.titleFont = c.size(b + 19, ArrayDimension{8, 12});
        ax.hidden = c.wholeNumber(b + 20, 0, 1, 0) == 1;
        // Element 21 (45 for Y) is overwritten with the direction flag whatever it held.
        // readChartMapping reads it back.
        c.put(b + 21, ax.reversed ? 1 : 0);
        ax.axisColour = c.colour(b + 22, lineColour);
        ax.arrow = c.wholeNumber(b + 23, 0, 3, 0);
        // The arrow colour defaults to colour-table code 2, not to the line colour.
        ax.arrowColour = c.colour(b + 24, ArrayValue(2));
    }
    d.frameWidth = c.wholeNumber(49, 0, 50, 1);
    d.frameColour = c.colour(50, lineColour);
    d.frame = c.wholeNumber(51, 0, 1, 0);
    d.grid = c.wholeNumber(52, 0, 3, 0);
    d.backgroundColour = c.colour(53, fillColour);
    d.background = c.wholeNumber(54, 0, 1, 0);
    // Each completion replaces element 55 with a new empty array. paintChartEmpty appends tick
    // lists to it.
    c.put(55, ArrayValue(std::make_shared<std::vector<ArrayValue>>()));
    d.tickOutputMode = c.wholeNumber(56, 0, 2, 0);
    d.gridColour = c.colour(57, lineColour);
    // Only 4 or 5 are accepted as size modes.
    d.labelSizeMode = c.wholeNumber(58, 4, 5, 4);
    d.titleSizeMode = c.wholeNumber(59, 4, 5, 4);
    return d;
}

ChartMapping readChartMapping(const Array& chart, double x0, double y0)
{
    // Nothing is completed or written back here. Elements that are not numbers are read as 0, and
    // the axes are still filled in even when valid ends up false.
    ChartMapping m;
    m.x0 = x0;
    m.y0 = y0;
    // Without a description only the origin is set, and valid stays false.
    if (!chart)
        return m;
    auto num = [&](std::size_t e, bool& ok) {
        const ArrayValue& v = arrayElement(chart, e);
        if (!v.isNumber())
            ok = false;
        return v.numberOr(0.0);
    };
    bool ok = true;
    for (int axis = 0; axis < 2; ++axis) {
        ChartAxis& ax = axis == 0 ? m.x : m.y;
        const std::size_t b = axis == 0 ? 0 : 24;
        // ok is shared by both axes, so one failed element or axis invalidates the whole mapping.
        const double e1 = num(b + 1, ok), e2 = num(b + 2, ok);
        ax.emin = std::min(e1, e2);
        ax.emax = std::max(e1, e2);
        ax.v1 = num(b + 3, ok);
        ax.v2 = num(b + 4, ok);
        // Only exactly 1 marks the axis as reversed. A missing or other value means forward and
        // does not make the mapping invalid.
        ax.reversed = arrayElement(chart, b + 21).numberOr(0.0) == 1.0;
        if (!ax.scalable())
            ok = false;
    }
    m.valid = ok;
    return m;
}

