// Bar, pillar and grouped-bar charts: one filled, outlined rectangle per bar.
#include "graphics/charts/chartDescription.h"

#include <algorithm>

using namespace chartval;

namespace {

// A value that is not an array gives null, and callers skip that row.
const std::vector<ArrayValue>* rowOf(const ArrayValue& v) { return v.isArray() ? std::get<Array>(v.v).get() : nullptr; }

// The row's own bar width (element 3, a number of 0 or more), or the default.
double rowWidth(const std::vector<ArrayValue>& row, double w0)
{
    // The third element counts only when it is a number of 0 or more; an explicit 0 is accepted
    // and gives a zero-width bar.
    if (row.size() >= 3 && row[2].isNumber() && std::get<double>(row[2].v) >= 0)
        return std::get<double>(row[2].v);
    return w0;
}

const std::vector<ArrayValue>* componentsOf(const std::vector<ArrayValue>& row)
{
    return row.size() >= 2 ? rowOf(row[1]) : nullptr;
}

// Extends the colour array in place to the most components a data row has, and returns that number;
// entries of no colour kind become colour objects of the current fill colour.
std::size_t completeColours(const Graphics& g, Array& colours, const Array& data)
{
    // n becomes the largest component count of any row; rows without a component array do not
    // count.
    std::size_t n = 0;
    for (const ArrayValue& r : *data)
        if (const auto* row = rowOf(r))
            if (const auto* c = componentsOf(*row))
                n = std::max(n, c->size());
    if (!colours)
        colours = std::make_shared<std::vector<ArrayValue>>();
    if (colours->size() < n)
        colours->resize(n);
    // For example, rows of 2 and 3 components with the colours [red] become [red, fill, fill],
    // each added entry being the current fill colour.
    for (std::size_t k = 0; k < n; ++k)
        if (!isColour((*colours)[k]))
            (*colours)[k] = colourObject(g._nFillColor);
    return n;
}

} // namespace

Graphics& Graphics::paintChartBar(double x0, double y0, const Array& chart, const Array& data, const ArrayValue& colour)
{
    const ChartMapping m = readChartMapping(chart, x0, y0);
    // An unusable mapping, or no rows at all, draws nothing.
    if (!m.valid || !data || data->empty())
        return *this;
    // The scope restores the fill and line colours changed below when the method returns.
    const DrawingStateScope saved(*this);
    const ArrayValue c = isColour(colour) ? colour : colourObject(_nFillColor);
    setFillColor(colourArg(c));
    setLineColor(colourArg(arrayElement(chart, 12)));
    // Each row gets an equal share of the mapping's x range; the default bar is 60 percent of it.
    // For example, a range of 400 over 4 rows gives a slot of 100 and bars 60 wide.
    const double slot = (m.x.emax - m.x.emin) / static_cast<double>(data->size());
    const double w0 = slot * 0.6;
    for (const ArrayValue& r : *data) {
        const auto* row = rowOf(r);
        if (!row || row->size() < 2 || !(*row)[0].isNumber() || !(*row)[1].isNumber())
            continue;
        const double x = m.X(std::get<double>((*row)[0].v));
        const double y = m.Y(std::get<double>((*row)[1].v));
        const double w = rowWidth(*row, w0);
        // Each bar is centred on the mapped x and runs from the baseline y0 to the mapped value.
        paintRectangleAligned(x - w / 2, y0, x + w / 2, y, 1);
    }
    return *this;
}

Graphics& Graphics::paintChartPillar(double x0, double y0, const Array& chart, const Array& data, const Array& coloursArg)
{
    const ChartMapping m = readChartMapping(chart, x0, y0);
    if (!m.valid || !data || data->empty())
        return *this;
    const DrawingStateScope saved(*this);
    Array colours = coloursArg;
    completeColours(*this, colours, data);
    setLineColor(colourArg(arrayElement(chart, 12)));
    const double slot = (m.x.emax - m.x.emin) / static_cast<double>(data->size());
    const double w0 = slot * 0.6;
    for (const ArrayValue& r : *data) {
        const auto* row = rowOf(r);
        if (!row || row->empty() || !(*row)[0].isNumber())
            continue;
        const auto* comps = componentsOf(*row);
        if (!comps)
            continue;
        const double x = m.X(std::get<double>((*row)[0].v));
        const double w = rowWidth(*row, w0);
        double base = y0;
        for (std::size_t k = 0; k < comps->size(); ++k) {
            setFillColor(colourArg((*colours)[k]));
            // The components stack: each segment is as tall as its mapped value lies above y0 and
            // starts where the previous one ended. For example, with y0 50 and mapped values 80
            // and 70, the segments run 50 to 80 and 80 to 100.
            const double top = base + (m.Y((*comps)[k].numberOr(0.0)) - y0);
            paintRectangleAligned(x - w / 2, base, x + w / 2, top, 1);
            base = top;
        }
    }
    return *this;
}

Graphics& Graphics::paintChartMultiBar(double x0, double y0, const Array& chart, const Array& data,
                                       const Array& coloursArg, const ArrayValue& overlap)
{
    const ChartMapping m = readChartMapping(chart, x0, y0);
    if (!m.valid || !data || data->empty())
        return *this;
    const DrawingStateScope saved(*this);
    double spacing = 0.0;
    if (overlap.isNumber()) {
        const double o = std::get<double>(overlap.v);
        // Overlap 0 places bars of a group side by side, 1 puts them all at the same x, and -1
        // leaves a bar width between them. A non-number or a value outside -1 to 1 keeps spacing
        // 0, which also puts them at the same x.
        if (o >= -1.0 && o <= 1.0)
            spacing = 1.0 - o;
    }
    Array colours = coloursArg;
    const std::size_t nMax = completeColours(*this, colours, data);
    setLineColor(colourArg(arrayElement(chart, 12)));
    const double slot = (m.x.emax - m.x.emin) / static_cast<double>(data->size());
    const double groups = nMax > 0 ? static_cast<double>(nMax - 1) : 0.0;
    // The slot holds the group's span plus about 2.33 bar widths. For example, a slot of 100 with
    // 3 components and spacing 1 gives 100 / 4.33, about 23.1.
    const double w0 = slot / (groups * spacing + 1.0 + 1.33333333);
    for (const ArrayValue& r : *data) {
        const auto* row = rowOf(r);
        if (!row || row->empty() || !(*row)[0].isNumber())
            continue;
        const auto* comps = componentsOf(*row);
        if (!comps || comps->empty())
            continue;
        const double xc = m.X(std::get<double>((*row)[0].v));
        const double w = rowWidth(*row, w0);
        // The first bar is shifted left by half the group's span so the group is centred on xc.
        // For example, 3 components of width 20 at spacing 1 sit at xc - 20, xc and xc + 20.
        double x = xc - static_cast<double>(comps->size() - 1) * w * spacing / 2;
        for (std::size_t k = 0; k < comps->size(); ++k) {
            setFillColor(colourArg((*colours)[k]));
            paintRectangleAligned(x - w / 2, y0, x + w / 2, m.Y((*comps)[k].numberOr(0.0)), 1);
            x += w * spacing;
        }
    }
    return *this;
}
