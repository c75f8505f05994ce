// The pie chart and the chart legend: both stand alone, placed by their own point.
#include "graphics/charts/chartPie.h"

#include "graphics/charts/chartDescription.h"
#include "graphics/charts/chartPrimitives.h"
#include "foundation/fileFunc.h"

#include <cmath>
#include <cstdio>

using namespace chartval;

namespace {

std::string replaceAll(const std::string& s, char what, const std::string& by)
{
    std::string out;
    for (char c : s) {
        if (c == what)
            out += by;
        else
            out += c;
    }
    return out;
}

// A number as the runtime writes it by default, without leading blanks: whole numbers with their
// digits only, others with up to six significant decimals.
std::string numberText(double v)
{
    // Whole numbers below 1e15 print every digit; other values use %g. For example, 25 gives "25",
    // 12.5 gives "12.5" and 1e20 gives "1e+20".
    char buf[64];
    if (std::isfinite(v) && v == std::round(v) && std::abs(v) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", v + 0.0);
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

} // namespace

PieLayout pieLayout(const std::vector<double>& values)
{
    PieLayout out;
    double total = 0.0;
    for (double v : values)
        total += v;
    // A total of 0 (or not a number) gives no angles.
    if (values.empty() || !(total != 0.0) || !std::isfinite(total))
        return out;
    // End angles add up rounded sector widths, so each start is the previous end and no gap opens.
    // For {1, 1, 1} this gives (0, 120), (120, 240) and (240, 360).
    double start = 0.0;
    for (double v : values) {
        const double end = start + roundTo(v / total * 360.0, 0);
        out.angles.emplace_back(start, end);
        start = end;
    }
    // The last end is forced to 360, so rounding never leaves the circle short or overlapping.
    out.angles.back().second = 360.0;
    out.percent.assign(values.size(), 0.0);
    double sum = 0.0;
    // Every percentage but the last is rounded. The last takes the remainder so the total is
    // exactly 100: {1, 1, 1} gives 33, 33 and 34.
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        out.percent[i] = roundTo(values[i] / total * 100.0, 0);
        sum += out.percent[i];
    }
    out.percent.back() = 100.0 - sum;
    return out;
}

std::string pieLabelText(const std::string& label, PieLabelMode mode, double percent, double value)
{
    // Percent mode replaces every '%' and value mode every '#'. A label of the other kind is
    // returned unchanged.
    if (mode == PieLabelMode::Percent && label.find('%') != std::string::npos)
        return replaceAll(label, '%', numberText(percent) + "%");
    if (mode == PieLabelMode::Value && label.find('#') != std::string::npos)
        return replaceAll(label, '#', numberText(value));
    return label;
}

Graphics& Graphics::paintChartPie(double x, double y, double r, const Array& sectors, const ArrayValue& modeArg,
                                  const ArrayValue& textColour)
{
    int mode = 0;
    // Only 0 and 1 are taken as modes. Every other value gives 0, which outlines each sector in
    // its own fill colour.
    if (modeArg.isNumber() && std::get<double>(modeArg.v) >= 0 && std::get<double>(modeArg.v) <= 1)
        mode = static_cast<int>(whole(std::get<double>(modeArg.v)));
    if (!sectors || sectors->empty())
        return *this;
    const DrawingStateScope saved(*this, DrawingStateScope::OwnFont);
    PieLabelMode labelMode = PieLabelMode::None;
    struct Sector {
        Array row;
        double value;
    };
    std::vector<Sector> rows;
    for (const ArrayValue& rv : *sectors) {
        Array row = arrayOf(rv);
        if (!row)
            continue;
        // Each sector row is extended to four elements and fixed in place: a string label, a
        // colour (the current fill colour when missing) and a boolean pulled flag.
        if (row->size() < 4)
            row->resize(4);
        auto& e = *row;
        if (!std::holds_alternative<std::string>(e[1].v))
            e[1] = std::string();
        const std::string& label = std::get<std::string>(e[1].v);
        // The first label holding '%' sets percent mode, otherwise the first holding '#' sets
        // value mode. Once set, the mode stays for all sectors, so a label with both signs counts
        // as percent.
        if (labelMode == PieLabelMode::None && label.find('%') != std::string::npos)
            labelMode = PieLabelMode::Percent;
        if (labelMode == PieLabelMode::None && label.find('#') != std::string::npos)
            labelMode = PieLabelMode::Value;
        if (!isColour(e[2]))
            e[2] = colourObject(_nFillColor);
        if (!std::holds_alternative<bool>(e[3].v))
            e[3] = false;
        // A value that is not a number counts as 0.
        const double v = e[0].numberOr(0.0);
        rows.push_back(Sector{row, v});
    }
    std::vector<double> values;
    for (const Sector& sec : rows)
        values.push_back(sec.value);
    const PieLayout layout = pieLayout(values);
    // A total of 0 (or not a number) gives no angles: nothing is drawn.
    if (layout.angles.empty())
        return *this;
    const std::size_t n = rows.size();
    const auto& angles = layout.angles;
    const double w = r / 20.0;
    const double beta = GATAN2(static_cast<double>(_oDim.cx), static_cast<double>(_oDim.cy));
    for (std::size_t i = 0; i < n; ++i) {
        const auto [a1, a2] = angles[i];
        // Sectors whose width rounded to 0 degrees, or whose angles decrease, are skipped.
        if (a1 >= a2)
            continue;
        auto& e = *rows[i].row;
        const std::string label = std::get<std::string>(e[1].v);
        const bool pulled = std::get<bool>(e[3].v);
        setFillColor(colourArg(e[2]));
        if (mode == 0)
            setLineColor(colourArg(e[2]));
        double alpha = 0.0;
        if (pulled || !label.empty()) {
            const double mu = (a1 + a2) / 2.0 * M_PI / 180.0;
            // A canvas without width or height has no direction: the middle angle stands.
            const double sb = std::sin(beta), cb = std::cos(beta);
            // beta comes from the canvas dimensions. Dividing the sine and cosine of the middle
            // angle by its sine and cosine turns that angle into alpha, the direction used for
            // pulling and labels.
            alpha = (sb != 0.0 && cb != 0.0) ? GATAN2(std::sin(mu) / sb, std::cos(mu) / cb) : mu;
        }
        double cx = x, cy = y;
        if (pulled) {
            // A pulled sector moves out by a fifth of the radius along alpha. The sine goes to x
            // and the cosine to y.
            cx += r / 5.0 * std::sin(alpha);
            cy += r / 5.0 * std::cos(alpha);
        }
        chartdraw::sector(*this, cx, cy, r, a1, a2);
        if (label.empty())
            continue;
        const bool alone = (labelMode == PieLabelMode::Percent && label == "%") ||
                           (labelMode == PieLabelMode::Value && label == "#");
        // A label that is only "%" or "#" stands at 0.8 of the radius; other labels stand at about
        // 0.95 of it.
        const double f = alone ? 1.25 : 1.05;
        const double lx = cx + r / f * std::sin(alpha), ly = cy + r / f * std::cos(alpha);
        // theta is the text angle along the radius. On the left half it is turned by 180 degrees
        // so the text never reads upside down.
        double theta = (a1 + a2) / 2.0 - 90.0;
        if (theta < 0)
            theta += 360.0;
        int ref;
        if (alone) {
            theta = 0.0;
            ref = 10;
        } else if (theta > 90 && theta < 270) {
            theta = modulo(theta + 180.0, 360.0);
            ref = 1;
        } else {
            ref = 5;
        }
        const std::string text = pieLabelText(label, labelMode, layout.percent[i], rows[i].value);
        // The text colour is a given colour object, then a colour-table number, otherwise the
        // inverse of the sector's fill colour.
        if (textColour.isColor())
            _nTextColor = changeColor2Rgb(colourArg(textColour).color);
        else if (textColour.isNumber())
            _nTextColor = changeNum2Rgb(std::get<double>(textColour.v));
        else
            _nTextColor = changeRgb2Invert(_nFillColor);
        // Label size follows the radius: r / 20 wide and 1.5 times that high.
        setStringFont(FontArg(32.0), w, 1.5 * w, 0.0, 1.0, -theta);
        paintString(lx, ly, text, ref);
    }
    return *this;
}

Graphics& Graphics::paintChartLegend(double x, double y, const Array& legendArg, const Array& entries,
                                     const ArrayValue& alignArg)
{
    // A null legend gets a fresh array. Defaults are written into the legend either way.
    Array legend = legendArg ? legendArg : std::make_shared<std::vector<ArrayValue>>();
    if (legend->size() < 7)
        legend->resize(7);
    auto& L = *legend;
    // Same rule as Completion::wholeNumber: 1-based elements, and out-of-range or non-number
    // values are replaced in the array.
    auto wholeIn = [&](std::size_t e, int lo, int hi, int def) {
        if (L[e - 1].isNumber()) {
            const LONG v = whole(std::get<double>(L[e - 1].v));
            if (v >= lo && v <= hi)
                return static_cast<int>(v);
        }
        L[e - 1] = def;
        return def;
    };
    const int thickness = wholeIn(1, 1, 10, 5);
    ArrayDimension font{6, 9};
    {
        const ArrayValue& v = L[1];
        double fw = 0, fh = 0;
        bool given = false;
        if (v.isNumber()) {
            fw = fh = static_cast<double>(whole(std::get<double>(v.v)));
            given = true;
        } else if (v.isDimension()) {
            fw = static_cast<double>(whole(std::get<ArrayDimension>(v.v).width));
            fh = static_cast<double>(whole(std::get<ArrayDimension>(v.v).height));
            given = true;
        }
        if (given && fw >= 2 && fw <= 50 && fh >= 2 && fh <= 50)
            font = ArrayDimension{fw, fh};
        else
            L[1] = ArrayDimension{6, 9};
    }
    const int frameWidth = wholeIn(3, 0, 50, 1);
    if (!isColour(L[3]))
        L[3] = colourObject(_nLineColor);
    const int frame = wholeIn(5, 0, 1, 0);
    if (!isColour(L[5]))
        L[5] = colourObject(_nFillColor);
    const int background = wholeIn(7, 0, 1, 0);
    // An align value that is not a number gives 0, which leaves the point as given.
    const int align = alignArg.isNumber() ? static_cast<int>(whole(std::get<double>(alignArg.v))) : 0;

    // The legend's background colour stays the fill colour after it; the rest is put back.
    COLORREF fillAfter = _nFillColor;
    {
        const DrawingStateScope saved(*this, DrawingStateScope::OwnFont);
        setStringFont(FontArg(32.0), font.width, font.height, 0.0, 4.0, 0.0);
        std::vector<std::pair<std::string, Array>> rows;
        if (entries)
            for (const ArrayValue& v : *entries)
                if (Array row = arrayOf(v); row && !row->empty() && std::holds_alternative<std::string>((*row)[0].v))
                    rows.emplace_back(std::get<std::string>((*row)[0].v), row);
        double wMax = 0.0;
        for (const auto& r : rows)
            wMax = std::max(wMax, getStringWidth(r.first));
        // t is the row height, three quarters of a letter height, and gap is half of that.
        const double t = 0.75 * getStringHeight("A");
        const double gap = t / 2.0;
        const double n = static_cast<double>(rows.size());
        // Each row's line sample is 8 gaps long, followed by a one-gap space and the text; a frame
        // adds a gap on each side. For example, with t 6, gap 3 and two rows inside a frame, H = 6
        // + 3 + 12 = 21.
        const double W = (frame == 1 ? 11 : 9) * gap + wMax;
        const double H = (frame == 1 ? 2 * gap : 0.0) + (n - 1) * gap + n * t;
        // With align above 0, getOriginPoint moves x and y so the given point becomes the chosen
        // reference of the box.
        if (align > 0)
            getOriginPoint(x, y, W, H, align);
        const double x1 = frame == 1 ? x + gap : x;
        const double y1 = frame == 1 ? y + gap : y;
        if (frame == 1 || background == 1) {
            if (frame == 1) {
                setLineWidth(frameWidth);
                setLineColor(colourArg(L[3]));
            }
            if (background == 1) {
                if (frame != 1)
                    setLineColor(colourArg(L[5]));
                setFillColor(colourArg(L[5]));
            }
            paintRectangle(x, y, W, H, background == 1 ? 1 : 0);
            _nLineWidth = saved.width;
            _nLineColor = saved.line;
        }
        // The line thickness is a tenth of the row height per unit, scaled by _fFactorY and never
        // below 1. Thickness 5 with t 6 gives 3 times the factor.
        setLineWidth(static_cast<int>(whole(std::max(thickness / 10.0 * t * _fFactorY, 1.0))));
        setStringColor(ColorArg(Color(0, 0, 0)));
        double rowY = y1 + gap;
        // Entries are drawn in reverse order, three gaps apart, starting one gap inside the box.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            const auto& row = *it->second;
            // An entry without a colour draws its sample in colour 16. A number in element 3 sets
            // the line pattern directly.
            setLineColor(row.size() >= 2 && isColour(row[1]) ? colourArg(row[1]) : ColorArg(16));
            if (row.size() > 2 && row[2].isNumber())
                _nLinePattern = whole(std::get<double>(row[2].v));
            paintLine(x1, rowY, x1 + 8 * gap, rowY);
            paintString(x1 + 9 * gap, rowY, it->first, 1);
            rowY += 3 * gap;
        }
        fillAfter = _nFillColor;
    }
    _nFillColor = fillAfter;
    return *this;
}
