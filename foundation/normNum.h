// A number as a plain decimal text with "." as decimal mark, whatever the locale: as many
// decimals as fit into 15 characters (at most 12), trailing zeros removed on request, at least
// one decimal, and width asterisks when it does not fit.
#pragma once

#include <string>

std::string normNum(double value, int width = 15, bool trimZeros = false, bool comma = false);
// A number typed as text: its first "," counts as decimal mark; a text without a number is 0.
std::string normNum(const std::string& value, int width = 15, bool trimZeros = false, bool comma = false);
