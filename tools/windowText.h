// Small helpers around the numbered window texts that every window of the tools, operations and
// views keeps (element n - 1 of the array is window text n, as getSprachFileText returns them).
#pragma once

#include <string>
#include <vector>

// Window text n (1-based); "" when the array has no such element.
std::string fensterText(const std::vector<std::string>& texte, int n);
// The text with its first "#" replaced.
std::string ersetzeErstes(std::string text, const std::string& with);
// The text with every "#" replaced.
std::string ersetzeAlle(const std::string& text, const std::string& with);
// TRUE when the text is empty or holds only blanks, tabs and line breaks.
bool istLeer(const std::string& text);
// The numeric value of a typed text: leading blanks, a sign, digits with one "." (or ",") as
// decimal mark; a text that does not begin with a number reads as 0.
double textWert(const std::string& text);

constexpr const char* kCrLf = "\r\n";
