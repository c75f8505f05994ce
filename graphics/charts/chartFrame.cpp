// The empty chart frame: plot background, grid, axes, arrow heads, tick marks, labels, titles and
// the frame rectangle, drawn from the completed description.
#include "graphics/charts/chartDescription.h"
#include "graphics/charts/chartPrimitives.h"

#include <algorithm>
#include <cmath>

using namespace chartval;

namespace {

// The two lists run in parallel: positions[i] is the world coordinate of the tick whose data value
// is values[i].
struct Ticks {
    std::vector<double> positions;
    std::vector<double> values;
};

// Tick positions along an axis (x for the X axis, y for the Y axis) and their values.
Ticks tickList(const ChartAxis& ax, double originCoord)
{
    Ticks t;
    const double k = ax.k();
    const double g = std::abs(ax.step * k);
    const double L = ax.length();
    // A zero or not-a-number spacing, as from a step of 0, gives no ticks. Without this check N
    // would be infinite.
    if (!(g > 0.0) || !std::isfinite(g))
        return t;
    // Unless tickAlign is 2, f shifts the ticks so one falls on the origin. For example, emin -95
    // and g 20 give fmod(4.75, 1) = 0.75, so f = 15. The ticks then sit at offsets 15, 35, 55, 75
    // and 95, the last one being the origin.
    const double f = ax.tickAlign == 2 ? 0.0 : std::fmod(-ax.emin / g, 1.0) * g;
    const double N = std::trunc(L / g);
    const double start = originCoord + ax.s() * ax.emin;
    // The loop runs to N + 1 and checks each offset against the axis length with a 1e-6 tolerance.
    // A negative f, which fmod gives when emin is positive, thus drops its first tick, and ticks
    // that land on either end by rounding are kept.
    for (double n = 0; n <= N + 1; ++n) {
        const double o = f + n * g;
        if (o < -0.000001 || o > L + 0.000001)
            continue;
        t.positions.push_back(start + ax.s() * o);
        // The offset is turned back into a value through k. With v1 -100 and k 1, offset 15 gives
        // -85.
        t.values.push_back(ax.v1 + o / k);
    }
    return t;
}

// Subtracting minus from each entry lets positions be stored relative to the origin.
Array numberList(const std::vector<double>& v, double minus)
{
    auto a = std::make_shared<std::vector<ArrayValue>>(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        (*a)[i].v = v[i] - minus;
    return a;
}

std::string labelText(const ChartAxis& ax, double value)
{
    // A missing formatter, or a result that is not a string, gives an empty label.
    const ArrayValue r = ax.formatter ? ax.formatter(value) : ArrayValue();
    if (std::holds_alternative<std::string>(r.v))
        return std::get<std::string>(r.v);
    return std::string();
}

// Labels and title of one axis (isX: the X axis along y = y0, else the Y axis along x = x0).
void labelsAndTitle(Graphics& g, const ChartDescription& d, const ChartAxis& ax, bool isX, double x0, double y0,
                    const Ticks& ticks, int labelSide, COLORREF savedText)
{
    const double t = ax.tickLength;
    const int m = ax.tickMode;
    int titleSide = ax.titleSide;
    bool opposite = false;
    double D = 0.0, W = 0.0;
    if (titleSide != 0) {
        // D is the title's distance from the axis. When tick marks are drawn it starts at the tick
        // length.
        if (m != 0)
            D = t;
        // Side 4 follows the labels. An X title goes to side 1 only with labels on side 1,
        // otherwise to side 2. A Y title goes to side 2 only with labels on side 2.
        if (titleSide == 4) {
            if (isX)
                titleSide = labelSide == 1 ? 1 : 2;
            else
                titleSide = labelSide == 2 ? 2 : 1;
        }
        opposite = (titleSide == 2 && labelSide == 1) || (titleSide == 1 && labelSide == 2);
        // With the title opposite the labels, it only has to clear ticks drawn on both sides,
        // which is mode 3.
        if (opposite)
            D = m == 3 ? t : 0.0;
    }
    const bool titleSameSide = titleSide != 0 && !opposite;
    if (labelSide != 0) {
        double px = 0, py = 0, angle = 0;
        int ref = 0;
        const int o = ax.labelOrientation;
        if (isX) {
            // Labels stand one tick length from the axis, on side 1 at y0 + t and on the other
            // side at y0 - t.
            py = labelSide == 1 ? y0 + t : y0 - t;
            if (labelSide == 1)
                ref = o == 0 ? 7 : 1;
            else
                ref = o == 0 ? 3 : 5;
            angle = o == 0 ? 0 : 270;
        } else {
            px = labelSide == 1 ? x0 - t : x0 + t;
            if (labelSide == 1)
                ref = o == 0 ? 7 : 5;
            else
                ref = o == 0 ? 3 : 1;
            angle = o == 0 ? 270 : 0;
        }
        g.setStringFont(FontArg(32.0), ax.labelFont.width, ax.labelFont.height, 0.0, d.labelSizeMode, angle);
        g.setStringColor(colourArg(ax.labelColour));
        const double originCoord = isX ? x0 : y0;
        for (std::size_t i = 0; i < ticks.positions.size(); ++i) {
            const double p = ticks.positions[i];
            // Labels closer to the origin than labelGap are skipped, keeping them clear of the
            // other axis.
            if (ax.labelGap > 0 && std::abs(p - originCoord) < ax.labelGap)
                continue;
            const std::string text = labelText(ax, ticks.values[i]);
            if (isX)
                g.paintString(p, py, text, ref);
            else
                g.paintString(px, p, text, ref);
            // With rotated labels, the widest label decides how far out a title on the same side
            // must go.
            if (titleSameSide && o == 1)
                W = std::max(W, g.getStringWidth(text));
        }
        // The caller's text colour is put back after setStringColor, so the title and any later
        // drawing start from it.
        g._nTextColor = savedText;
        if (titleSameSide) {
            if (o == 0)
                W = g.getStringHeight("A");
            D = t + W;
        }
    }
    if (titleSide == 0)
        return;
    g.setStringFont(FontArg(32.0), ax.titleFont.width, ax.titleFont.height, 0.0, d.titleSizeMode, isX ? 0.0 : 270.0);
    // The title always keeps an extra quarter line height from whatever lies between it and the
    // axis.
    D += g.getStringHeight("A") / 4.0;
    int pos = ax.titlePosition;
    // Position 4 follows the direction. The X title goes to the high end (2), or to the low end
    // when the axis is reversed, and the Y title does the opposite.
    if (pos == 4) {
        if (isX)
            pos = ax.reversed ? 1 : 2;
        else
            pos = ax.reversed ? 2 : 1;
    }
    const double a = (isX ? x0 : y0) + ax.s() * ax.emin;
    const double b = (isX ? x0 : y0) + ax.s() * ax.emax;
    // a and b are the axis ends in world coordinates. Reversal can swap them, so they are sorted
    // into lo and hi.
    const double lo = std::min(a, b), hi = std::max(a, b), mid = (lo + hi) / 2.0;
    double along = mid;
    int ref1 = 7, ref2 = 3;
    if (isX) {
        if (pos == 1)
            along = lo, ref1 = 0, ref2 = 2;
        else if (pos == 2)
            along = hi, ref1 = 6, ref2 = 4;
    } else {
        if (pos == 1)
            along = hi, ref1 = 6, ref2 = 4;
        else if (pos == 2)
            along = lo, ref1 = 0, ref2 = 2;
    }
    // ref1 applies to a title on side 1 and ref2 to a title on side 2.
    const int ref = titleSide == 1 ? ref1 : ref2;
    g.setStringColor(colourArg(ax.titleColour));
    if (isX)
        g.paintString(along, titleSide == 1 ? y0 + D : y0 - D, ax.title, ref);
    else
        g.paintString(titleSide == 1 ? x0 - D : x0 + D, along, ax.title, ref);
    g._nTextColor = savedText;
}

} // namespace

Graphics& Graphics::paintChartEmpty(double x0, double y0, const Array& chart)
{
    // The scope saves the drawing state, including the font. Its saved values are used below to
    // put colours back in the middle of drawing.
    const DrawingStateScope saved(*this, DrawingStateScope::OwnFont);
    Array a = chart ? chart : std::make_shared<std::vector<ArrayValue>>();
    const ChartDescription d = completeChartDescription(*this, a);
    const ChartAxis& X = d.x;
    const ChartAxis& Y = d.y;
    // The plot rectangle's corners are each axis's ends in world coordinates, flipped by s() when
    // the axis is reversed.
    const double plotX1 = x0 + X.s() * X.emin, plotX2 = x0 + X.s() * X.emax;
    const double plotY1 = y0 + Y.s() * Y.emin, plotY2 = y0 + Y.s() * Y.emax;
    if (d.background == 1) {
        setLineColor(colourArg(d.backgroundColour));
        setFillColor(colourArg(d.backgroundColour));
        // The background goes first so that the grid, axes and labels are drawn over it.
        paintRectangleAligned(plotX1, plotY1, plotX2, plotY2, 1);
        _nFillColor = saved.fill;
        _nLineColor = saved.line;
    }
    // Element 55 is the empty array the completion just wrote. A tick list is appended for each
    // axis drawn, X before Y, so the caller can read them from its description.
    Array output = std::get<Array>((*a)[54].v);
    for (int axis = 0; axis < 2; ++axis) {
        const bool isX = axis == 0;
        const ChartAxis& ax = isX ? X : Y;
        // An axis without two different offsets and values cannot be scaled: it is not drawn.
        if (ax.hidden || !ax.scalable())
            continue;
        const double originCoord = isX ? x0 : y0;
        const Ticks ticks = tickList(ax, originCoord);
        // Mode 1 stores positions relative to the origin, and mode 2 stores the tick values.
        if (d.tickOutputMode == 1)
            output->emplace_back(numberList(ticks.positions, originCoord));
        else if (d.tickOutputMode == 2)
            output->emplace_back(numberList(ticks.values, 0.0));
        if (d.grid != 0) {
            setLineColor(colourArg(d.gridColour));
            // Grid 1 draws lines at X ticks only, 2 at Y ticks only, and 3 at both.
            const bool mine = isX ? (d.grid == 1 || d.grid == 3) : (d.grid == 2 || d.grid == 3);
            if (mine) {
                for (double p : ticks.positions) {
                    // A tick exactly on the origin is where the other axis runs, so it gets no
                    // grid line.
                    if (p == originCoord)
                        continue;
                    if (isX)
                        paintLine(p, plotY1, p, plotY2);
                    else
                        paintLine(plotX1, p, plotX2, p);
                }
            }
        }
        setLineColor(colourArg(ax.axisColour));
        const double s1 = originCoord + ax.s() * ax.emin, s2 = originCoord + ax.s() * ax.emax;
        if (isX)
            paintLine(s1, y0, s2, y0);
        else
            paintLine(x0, s1, x0, s2);
        const double t = ax.tickLength;
        if (ax.arrow > 0) {
            int mode = ax.arrow;
            // Mode 1 puts the arrow at the high end, or at the low end when the axis is reversed.
            if (mode == 1)
                mode = ax.reversed ? 3 : 2;
            const double b = mode == 2 ? std::max(s1, s2) : std::min(s1, s2);
            const double dir = mode == 2 ? t : -t;
            std::vector<WorldPoint> head;
            if (isX)
                head = {{b, y0 - 0.75 * t}, {b, y0 + 0.75 * t}, {b + 1.5 * dir, y0}};
            else
                head = {{x0 - 0.75 * t, b}, {x0 + 0.75 * t, b}, {x0, b + 1.5 * dir}};
            setFillColor(colourArg(ax.arrowColour));
            chartdraw::polygon(*this, head);
            _nFillColor = saved.fill;
        }
        // Label side: labels stand on the side of one-sided tick marks.
        int labelSide = ax.labelSide;
        // A one-sided tick mode moves any shown labels to the ticks' side. Otherwise side 3
        // becomes side 2 for X and side 1 for Y.
        if (ax.tickMode == 1 && labelSide != 0)
            labelSide = 1;
        else if (ax.tickMode == 2 && labelSide != 0)
            labelSide = 2;
        else if (labelSide == 3)
            labelSide = isX ? 2 : 1;
        if (ax.tickMode != 0) {
            // e1 is the tick's reach toward side 1 and e2 toward side 2. Mode 3 draws both.
            const double e1 = (ax.tickMode == 1 || ax.tickMode == 3) ? t : 0.0;
            const double e2 = (ax.tickMode == 2 || ax.tickMode == 3) ? t : 0.0;
            for (double p : ticks.positions) {
                // With tickAlign 1, a tick within one unit of the origin is left out.
                if (ax.tickAlign == 1 && std::abs(p - originCoord) < 1.0)
                    continue;
                if (isX)
                    paintLine(p, y0 + e1, p, y0 - e2);
                else
                    paintLine(x0 - e1, p, x0 + e2, p);
            }
        }
        labelsAndTitle(*this, d, ax, isX, x0, y0, ticks, labelSide, saved.text);
    }
    // The frame is drawn last, over the axes and labels, with its own width and colour.
    if (d.frame == 1) {
        setLineWidth(d.frameWidth);
        setLineColor(colourArg(d.frameColour));
        paintRectangleAligned(plotX1, plotY1, plotX2, plotY2, 0);
    }
    return *this;
}
