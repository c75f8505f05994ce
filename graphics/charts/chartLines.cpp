// Line, scatter, spline and integral charts: point data placed by the chart coordinate mapping.
#include "graphics/charts/chartDescription.h"
#include "graphics/charts/chartPrimitives.h"
#include "graphics/graphicsUtil.h"
#include "graphics/kitRandom.h"

#include <algorithm>

using namespace chartval;

namespace {

// The row is reached through the shared array without copying. A value that is not an array gives
// null.
const std::vector<ArrayValue>* rowOf(const ArrayValue& v) { return v.isArray() ? std::get<Array>(v.v).get() : nullptr; }

// The rows' points after the mapping; rows without two numbers are left out.
std::vector<WorldPoint> mappedPoints(const ChartMapping& m, const Array& data)
{
    // Points keep the data order, and only the first two elements of each row are used.
    std::vector<WorldPoint> pts;
    pts.reserve(data->size());
    for (const ArrayValue& r : *data) {
        const auto* row = rowOf(r);
        if (!row || row->size() < 2 || !(*row)[0].isNumber() || !(*row)[1].isNumber())
            continue;
        pts.push_back(WorldPoint{m.X(std::get<double>((*row)[0].v)), m.Y(std::get<double>((*row)[1].v))});
    }
    return pts;
}

std::vector<MarkerPoint> markerPoints(const std::vector<WorldPoint>& pts)
{
    std::vector<MarkerPoint> out;
    out.reserve(pts.size());
    for (const WorldPoint& p : pts)
        out.push_back(MarkerPoint{p.x, p.y, false, 0});
    return out;
}

// The fill colour inside the markers: the plot background when it is on, else white (colour 15).
void markerFill(Graphics& g, const Array& chart)
{
    // Both elements are read raw from the description. Its background colour is used only when
    // element 54 is exactly 1 and element 53 is a colour.
    if (isOne(arrayElement(chart, 54)) && isColour(arrayElement(chart, 53)))
        g.setFillColor(colourArg(arrayElement(chart, 53)));
    else
        g.setFillColor(ColorArg(15));
}

} // namespace

Graphics& Graphics::paintChartLine(double x0, double y0, const Array& chart, const Array& data,
                                   const ArrayValue& markers, const ArrayValue& colour)
{
    const ChartMapping m = readChartMapping(chart, x0, y0);
    // An invalid mapping draws nothing, so the description must be complete, for example from
    // paintChartEmpty. Nothing in it is changed here.
    if (!m.valid || !data || data->empty())
        return *this;
    const DrawingStateScope saved(*this);
    // The colour argument is used when it is a colour; otherwise the current line colour stays.
    setLineColor(colourArg(isColour(colour) ? colour : colourObject(_nLineColor)));
    const std::vector<WorldPoint> pts = mappedPoints(m, data);
    if (!pts.empty()) {
        // Points are joined in data order, not sorted by x.
        chartdraw::polyline(*this, pts);
        // Markers are drawn after the line so they sit on top of it.
        if (isOne(markers)) {
            markerFill(*this, chart);
            paintMarkerGroup(markerPoints(pts));
        }
    }
    return *this;
}

Graphics& Graphics::paintChartScatter(double x0, double y0, const Array& chart, const Array& data)
{
    const ChartMapping m = readChartMapping(chart, x0, y0);
    if (!m.valid || !data || data->empty())
        return *this;
    std::vector<MarkerPoint> pts;
    pts.reserve(data->size());
    for (const ArrayValue& r : *data) {
        const auto* row = rowOf(r);
        if (!row || row->size() < 2 || !(*row)[0].isNumber() || !(*row)[1].isNumber())
            continue;
        MarkerPoint p{m.X(std::get<double>((*row)[0].v)), m.Y(std::get<double>((*row)[1].v)), false, 0};
        // Element 3 is the point's own colour; rows of more elements are coloured rows as well.
        if (row->size() > 2 && isColour((*row)[2])) {
            p.hasColour = true;
            // A number colour goes through the colour table; a colour object goes through its red,
            // green and blue parts.
            p.colour = (*row)[2].isNumber() ? changeNum2Rgb(std::get<double>((*row)[2].v))
                                            : changeColor2Rgb(Color(std::get<ArrayColor>((*row)[2].v).red,
                                                                    std::get<ArrayColor>((*row)[2].v).green,
                                                                    std::get<ArrayColor>((*row)[2].v).blue));
        }
        pts.push_back(p);
    }
    // Marker style 1 draws single pixels (a point group); the others a marker group.
    if (!pts.empty())
        paintMarkerGroup(pts);
    return *this;
}

Graphics& Graphics::paintChartSpline(double x0, double y0, const Array& chart, const Array& data,
                                     const ArrayValue& smoothing, const ArrayValue& markers, const ArrayValue& colour)
{
    const ChartMapping m = readChartMapping(chart, x0, y0);
    if (!m.valid || !data || data->empty())
        return *this;
    const DrawingStateScope saved(*this);
    setLineColor(colourArg(isColour(colour) ? colour : colourObject(_nLineColor)));
    std::vector<WorldPoint> pts = mappedPoints(m, data);
    if (!pts.empty()) {
        // Only the ends are compared. If the first point lies right of the last, the whole list is
        // reversed so the spline runs left to right; points in between are not sorted.
        if (pts.front().x > pts.back().x)
            std::reverse(pts.begin(), pts.end());
        std::vector<SplinePoint> curve;
        curve.reserve(pts.size());
        for (const WorldPoint& p : pts)
            curve.push_back(SplinePoint{p.x, p.y, 0.0});
        // A smoothing value that is not a number gives 0.
        paintSpline(std::move(curve), smoothing.numberOr(0.0));
        if (isOne(markers)) {
            markerFill(*this, chart);
            paintMarkerGroup(markerPoints(pts));
        }
    }
    return *this;
}

Graphics& Graphics::paintChartIntegral(double x0, double y0, const Array& chart, const Array& data,
                                       const Array& coloursArg, const ArrayValue& lines, const ArrayValue& markers)
{
    const ChartMapping m = readChartMapping(chart, x0, y0);
    if (!m.valid || !data || data->empty())
        return *this;
    const DrawingStateScope saved(*this);
    // Rows: {x, {y1 ... yk}}; rows of another form are left out of the areas.
    std::vector<std::pair<double, Array>> rows;
    rows.reserve(data->size());
    std::size_t k = 0;
    for (const ArrayValue& r : *data) {
        const auto* row = rowOf(r);
        if (!row || row->size() < 2 || !(*row)[0].isNumber() || !(*row)[1].isArray())
            continue;
        Array layers = std::get<Array>((*row)[1].v);
        rows.emplace_back(std::get<double>((*row)[0].v), layers);
        // k is the largest layer count over all rows.
        k = std::max(k, layers->size());
    }
    if (rows.empty() || k == 0)
        return *this;
    for (auto& r : rows)
        if (r.second->size() < k)
            r.second->resize(k, ArrayValue(0.0));
    Array colours = coloursArg ? coloursArg : std::make_shared<std::vector<ArrayValue>>();
    // A given colour list is lengthened in place. Each missing colour is then filled with a random
    // colour-table code, never below 1.
    if (colours->size() < k)
        colours->resize(k);
    bool seeded = false;
    const double tableSize = static_cast<double>(gaFarbTabelle().empty() ? kColorTableSize : gaFarbTabelle().size());
    for (std::size_t j = 0; j < k; ++j) {
        if (isColour((*colours)[j]))
            continue;
        // The clock seed is taken once, and only when some colour is missing.
        if (!seeded) {
            KitRandom::seedFromClock();
            seeded = true;
        }
        (*colours)[j] = ArrayValue(std::max(1.0, gInteg(KitRandom::next() * tableSize)));
    }
    const std::size_t n = rows.size();
    // sums starts as each row's total over all layers, so area 0 is the top of the stack.
    std::vector<double> sums(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (const ArrayValue& v : *rows[i].second)
            sums[i] += v.numberOr(0.0);
    const bool reversed = m.x.reversed;
    std::vector<WorldPoint> P;
    P.reserve(n + 3);
    for (std::size_t j = 0; j < k; ++j) {
        P.clear();
        bool ordered = true;
        for (std::size_t i = 0; i < n; ++i) {
            const WorldPoint p{m.X(rows[i].first), m.Y(sums[i])};
            if (!P.empty() && (reversed ? p.x > P.back().x : p.x < P.back().x))
                ordered = false;
            P.push_back(p);
            // After area j takes its point, the topmost remaining layer (k - j - 1) is removed.
            // For example, layers {2, 3} give area 0 at 5 and area 1 at 2.
            sums[i] -= (*rows[i].second)[k - j - 1].numberOr(0.0);
        }
        // Points are sorted only if they came out of order. The sort is stable, so equal x values
        // keep data order, and it runs descending when the X axis is reversed.
        if (!ordered) {
            if (reversed)
                std::stable_sort(P.begin(), P.end(), [](const WorldPoint& a, const WorldPoint& b) { return a.x > b.x; });
            else
                std::stable_sort(P.begin(), P.end(), [](const WorldPoint& a, const WorldPoint& b) { return a.x < b.x; });
        }
        const WorldPoint first = P.front();
        // The polygon closes down to the baseline y0 and back to its first point.
        P.push_back(WorldPoint{P.back().x, y0});
        P.push_back(WorldPoint{first.x, y0});
        P.push_back(first);
        setLineColor(colourArg((*colours)[j]));
        setFillColor(colourArg((*colours)[j]));
        chartdraw::polygon(*this, P);
        // The three closing points are dropped, so lines and markers use only the data points.
        P.resize(n);
        if (isOne(lines)) {
            // Outlines use the caller's line colour at width 1 and pattern 0.
            _nLineColor = saved.line;
            setLineWidth(1);
            setLinePattern(0);
            chartdraw::polyline(*this, P);
        }
        if (isOne(markers)) {
            markerFill(*this, chart);
            paintMarkerGroup(markerPoints(P));
        }
    }
    return *this;
}
