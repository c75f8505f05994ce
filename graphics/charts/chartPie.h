// The arithmetic of the pie chart: sector angles, percentages and label texts.
#pragma once
#ifndef MVK_LINKS_GRAPHICS_CHARTS
#error "graphics/charts/ is for targets that link mvk_graphics_charts"
#endif

#include <string>
#include <utility>
#include <vector>

// Whole-degree sectors in row order from 0 (up) clockwise; the last one ends at 360. Percentages
// (whole numbers adding up to 100) for the percent labels. Empty when the values sum to 0.
struct PieLayout {
    std::vector<std::pair<double, double>> angles;
    std::vector<double> percent;
};
PieLayout pieLayout(const std::vector<double>& values);

// The label as drawn: in percent mode every "%" becomes the percentage followed by "%", in value
// mode every "#" becomes the value; otherwise the label stands.
enum class PieLabelMode { None, Percent, Value };
std::string pieLabelText(const std::string& label, PieLabelMode mode, double percent, double value);
