// Helpers of the chart tests: building nested arrays, a memory canvas with a context, and the
// independent spline run through the Python of MORVASKEL_PYTHON3 (Debian's, with scipy).
#pragma once

#include "graphics/charts/chartDescription.h"
#include "graphics/graphics.h"
#include "tests/graphics/pixelTools.h"
#include "tests/graphics/testDevices.h"
#include "tests/common/shellWord.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace charttest {

inline Array arr(std::initializer_list<ArrayValue> values)
{
    auto a = std::make_shared<std::vector<ArrayValue>>(values.size());
    std::size_t i = 0;
    for (const ArrayValue& v : values)
        (*a)[i++].v = v.v;
    return a;
}

// Rows {x, y} of a data array.
inline Array rows(const std::vector<std::pair<double, double>>& points)
{
    auto a = std::make_shared<std::vector<ArrayValue>>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        (*a)[i].v = arr({points[i].first, points[i].second});
    return a;
}

inline double num(const Array& a, std::size_t e) { return arrayElement(a, e).numberOr(-12345.0); }

inline Array sub(const Array& a, std::size_t e)
{
    const ArrayValue& v = arrayElement(a, e);
    return v.isArray() ? std::get<Array>(v.v) : nullptr;
}

inline std::vector<double> numbers(const Array& a)
{
    std::vector<double> out;
    if (a)
        for (const ArrayValue& v : *a)
            out.push_back(v.numberOr(-12345.0));
    return out;
}

// A memory canvas (type 2, 96 dpi) with its drawing context, world units = pixels.
struct Canvas {
    explicit Canvas(int w = 400, int h = 300) : device(w, h), g(&device) {}
    QImage& image() { return device.image(); }
    TestMemoryDevice device;
    Graphics g;
};

// True in CI, where a missing oracle is a failure rather than a skip.
inline bool inCi()
{
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// Whether the Debian python with scipy can run; the reason when not.
inline bool oracleAvailable(std::string& why)
{
    if (std::string(MVK_PYTHON3).empty() || access(MVK_PYTHON3, X_OK) != 0) {
        why = "no Python for the oracle (MORVASKEL_PYTHON3: \"" + std::string(MVK_PYTHON3) + "\")";
        return false;
    }
    const std::string cmd = shellWord(MVK_PYTHON3) + " -c 'import scipy.interpolate, scipy.optimize' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        why = "scipy is not installed for " + std::string(MVK_PYTHON3) + " (python3-scipy)";
        return false;
    }
    return true;
}

// The oracle's curve values at the columns; residual < 0 asks for the natural interpolating spline.
inline std::vector<double> oracleCurve(const std::vector<double>& x, const std::vector<double>& y,
                                       const std::vector<double>& dy, const std::vector<double>& columns,
                                       double residual)
{
    std::string pathText = (std::filesystem::temp_directory_path() / "mvk-spline-XXXXXX").string();
    char* path = pathText.data();
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    {
        std::ofstream f(path);
        f.precision(17);
        auto list = [&f](const std::vector<double>& v) {
            f << '[';
            for (std::size_t i = 0; i < v.size(); ++i)
                f << (i ? "," : "") << v[i];
            f << ']';
        };
        f << "{\"x\":";
        list(x);
        f << ",\"y\":";
        list(y);
        f << ",\"dy\":";
        list(dy);
        f << ",\"columns\":";
        list(columns);
        f << ",\"residual\":";
        if (residual < 0)
            f << "null";
        else
            f << residual;
        f << '}';
    }
    const std::string cmd = shellWord(MVK_PYTHON3) + " " + shellWord(MVK_SPLINE_ORACLE) + " " + shellWord(path);
    std::vector<double> out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, p))
            out.push_back(std::strtod(line, nullptr));
        pclose(p);
    }
    std::remove(path);
    return out;
}

} // namespace charttest

// Skips (outside CI) or fails (in CI) when the oracle cannot run.
#define REQUIRE_SPLINE_ORACLE()                                                                                       \
    do {                                                                                                              \
        std::string why_;                                                                                             \
        if (!charttest::oracleAvailable(why_)) {                                                                      \
            if (charttest::inCi())                                                                                    \
                FAIL() << why_;                                                                                       \
            GTEST_SKIP() << why_;                                                                                     \
        }                                                                                                             \
    } while (0)
