// Automatic axis scaling and the preparation of data arrays (transformed copies, sampled functions).
#include "graphics/charts/chartDescription.h"
#include "graphics/graphicsUtil.h"

#include <algorithm>
#include <cmath>

using namespace chartval;

namespace {

// Gives the row's elements when the value holds an array, and nullptr for a number or anything
// else, so callers can test one pointer.
const std::vector<ArrayValue>* rowOf(const ArrayValue& v) { return v.isArray() ? std::get<Array>(v.v).get() : nullptr; }

// Reads the 1-based element e of a row as a number; a missing row, a row shorter than e or a
// non-number element counts as 0.
double elementNumber(const std::vector<ArrayValue>* row, std::size_t e)
{
    return row && row->size() >= e ? (*row)[e - 1].numberOr(0.0) : 0.0;
}

// The second element of a row taken as an array: the list of components that modes 1, 2 and 4
// scale by; nullptr when it is absent or not an array.
const std::vector<ArrayValue>* components(const std::vector<ArrayValue>* row)
{
    return row && row->size() >= 2 ? rowOf((*row)[1]) : nullptr;
}

// The decimal order of |v| by gInteg of its logarithm; 0 has order 0, which keeps log10 away from
// zero.
double decimalExponent(double v)
{
    if (v > 0)
        return gInteg(std::log10(v));
    if (v < 0)
        return gInteg(std::log10(-v));
    return 0.0;
}

} // namespace

// Scales each axis whose interval count is positive. It finds the data range, widens and rounds
// it, and picks a step. The bounds and step go into chart elements b + 3 to b + 5; a negative
// lower bound also moves the axis ends and the origin.
Graphics& Graphics::setAutoScale(const Array& chart, const Array& data, double xIntervals, double yIntervals,
                                 const ArrayValue& modeArg, double* x0, double* y0)
{
    if (!data || data->empty() || !chart)
        return *this;
    // A missing or non-numeric mode counts as mode 0.
    const int mode = modeArg.isNumber() ? static_cast<int>(whole(std::get<double>(modeArg.v))) : 0;
    const auto& rows = *data;
    double lower = 0.0, upper = 0.0;
    for (int axis = 0; axis < 2; ++axis) {
        const double n = static_cast<double>(whole(axis == 0 ? xIntervals : yIntervals));
        // The negated test also skips an axis whose count is NaN.
        if (!(n > 0))
            continue;
        // Minimum and maximum of element e over all rows, seeded from the first row so the else-if
        // cannot miss a bound.
        auto scanElement = [&](std::size_t e) {
            lower = upper = elementNumber(rowOf(rows[0]), e);
            for (std::size_t i = 1; i < rows.size(); ++i) {
                const double v = elementNumber(rowOf(rows[i]), e);
                if (v > upper)
                    upper = v;
                else if (v < lower)
                    lower = v;
            }
        };
        auto firstComponent = [&]() {
            const auto* c = components(rowOf(rows[0]));
            return c && !c->empty() ? (*c)[0].numberOr(0.0) : 0.0;
        };
        bool zeroRule = false;
        // The x axis always scans element 1; the y axis depends on the mode. Mode 3 uses element
        // 2, modes 1 and 4 use each row's sum of components, and mode 2 uses every single
        // component.
        if (axis == 0 || mode == 0) {
            scanElement(axis == 0 ? 1 : 2);
        } else if (mode == 3) {
            scanElement(2);
            zeroRule = true;
        } else if (mode == 1 || mode == 4) {
            lower = upper = firstComponent();
            for (const ArrayValue& r : rows) {
                double s = 0.0;
                if (const auto* c = components(rowOf(r)))
                    for (const ArrayValue& v : *c)
                        s += v.numberOr(0.0);
                if (s > upper)
                    upper = s;
                else if (s < lower)
                    lower = s;
            }
            zeroRule = true;
        } else if (mode == 2) {
            lower = upper = firstComponent();
            for (const ArrayValue& r : rows)
                if (const auto* c = components(rowOf(r)))
                    for (const ArrayValue& v : *c) {
                        const double d = v.numberOr(0.0);
                        if (d > upper)
                            upper = d;
                        else if (d < lower)
                            lower = d;
                    }
            zeroRule = true;
        }
        // Stretches the range to take in zero: 3 to 8 becomes 0 to 8, and -5 to -2 becomes -5 to
        // 0.
        if (zeroRule) {
            if (lower > 0)
                lower = 0;
            else if (upper < 0)
                upper = 0;
        }
        // A flat range is widened around its value: 5 gives 2.5 to 10, -4 gives -8 to -2; 0 stays
        // 0 to 0.
        if (upper == lower) {
            if (lower > 0) {
                lower /= 2;
                upper *= 2;
            } else {
                lower *= 2;
                upper /= 2;
            }
        }
        const double eUpper = decimalExponent(upper);
        const double eLower = decimalExponent(lower);
        // A positive range far from zero starts at 0: with n = 5, 10 to 100 gives 0.1 < 0.2, so
        // lower becomes 0.
        if (lower > 0 && upper > 0 && lower / upper < 1.0 / n)
            lower = 0;
        const double p = std::pow(10.0, eLower);
        // Each bound is rounded at the scale of its own decimal order. The lower bound is moved
        // down and the upper bound up, so that the data stay inside.
        lower = lower >= 0 ? gInteg(lower / p) * p : roundTo(lower / p - 0.1, 1) * p;
        const double q = std::pow(10.0, eUpper);
        upper = upper >= 0 ? roundTo(upper / q + 0.1, 1) * q : gInteg(upper / q) * q;
        double s = (upper - lower) / n;
        // The step is rounded at the scale of its own decimal order; a zero step keeps scale 1.
        const double eStep = s > 0 ? gInteg(std::log10(s)) : 0.0;
        const double r = std::pow(10.0, eStep);
        s = roundTo(s / r + 0.5, 0) * r;
        // The x axis uses chart elements 1 to 5 (start, end, lower, upper, step), the y axis
        // elements 25 to 29.
        const std::size_t b = axis == 0 ? 0 : 24;
        if (lower < 0) {
            const double start = arrayElement(chart, b + 1).numberOr(0.0);
            const double end = arrayElement(chart, b + 2).numberOr(0.0);
            const double length = end - start;
            // Example: start 0, end 100, lower -20, upper 80 gives newStart -20 and newEnd 80, and
            // the origin moves by +20. The total length stays 100.
            const double newStart = length / ((std::max(upper, 0.0) - lower) / lower);
            const double newEnd = length - std::abs(newStart);
            double* origin = axis == 0 ? x0 : y0;
            if (origin)
                *origin += start - newStart;
            arraySetElement(chart, b + 1, newStart);
            arraySetElement(chart, b + 2, newEnd);
        }
        arraySetElement(chart, b + 3, lower);
        arraySetElement(chart, b + 4, upper);
        arraySetElement(chart, b + 5, s);
    }
    return *this;
}

// Returns a copy of the data with fx applied to each row's numeric element 1 and fy to element 2.
// In modes 1, 2 and 4, fy goes to each numeric component instead. Rows are read from data and
// written to the copy; other values stand.
Array Graphics::setLogarithmic(const Array& data, const std::function<double(double)>& fx,
                               const std::function<double(double)>& fy, const ArrayValue& modeArg)
{
    if (!data || data->empty())
        return std::make_shared<std::vector<ArrayValue>>();
    const int mode = modeArg.isNumber() ? static_cast<int>(whole(std::get<double>(modeArg.v))) : 0;
    Array copy = aClone2(data);
    for (std::size_t i = 0; i < data->size() && i < copy->size(); ++i) {
        const auto* src = rowOf((*data)[i]);
        Array dst = arrayOf((*copy)[i]);
        if (!src || !dst)
            continue;
        // A null fx leaves every x value as it is.
        if (fx && !src->empty() && (*src)[0].isNumber())
            (*dst)[0] = ArrayValue(fx(std::get<double>((*src)[0].v)));
        if (!fy || src->size() < 2)
            continue;
        if (mode == 0 || mode == 3) {
            if ((*src)[1].isNumber())
                (*dst)[1] = ArrayValue(fy(std::get<double>((*src)[1].v)));
        } else if (mode == 1 || mode == 2 || mode == 4) {
            const auto* sc = rowOf((*src)[1]);
            Array dc = arrayOf((*dst)[1]);
            if (!sc || !dc)
                continue;
            for (std::size_t j = 0; j < sc->size() && j < dc->size(); ++j)
                if ((*sc)[j].isNumber())
                    (*dc)[j] = ArrayValue(fy(std::get<double>((*sc)[j].v)));
        }
    }
    return copy;
}

// Samples f at count points spaced evenly from the lower to the upper end, both included, as rows
// {x, f(x)}; the ends are swapped if given in reverse.
Array Graphics::setMathGraphArray(const std::function<double(double)>& f, double from, double to, double countArg)
{
    auto out = std::make_shared<std::vector<ArrayValue>>();
    const double lo = from <= to ? from : to;
    const double hi = from <= to ? to : from;
    // Fewer than one point gives no rows; one point is the interval's lower end.
    const double count = std::floor(countArg);
    // A NaN count also fails this test and gives no rows.
    if (!(count >= 1) || !f)
        return out;
    const std::size_t n = static_cast<std::size_t>(std::min(count, 1e8));
    // Example: from 0 to 1 with count 5 gives a step of 0.25 and x = 0, 0.25, 0.5, 0.75, 1.
    const double step = n > 1 ? (hi - lo) / static_cast<double>(n - 1) : 0.0;
    out->reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = lo + static_cast<double>(i) * step;
        auto row = std::make_shared<std::vector<ArrayValue>>(2);
        (*row)[0].v = x;
        (*row)[1].v = f(x);
        out->emplace_back(std::move(row));
    }
    return out;
}
