// Text functions that work in one pass: character-class selection on Windows-1252 letters,
// tokens split at separator characters, and word wrapping. Texts are UTF-8; positions and lengths
// count characters, never splitting one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Keeps the characters of the classes chosen by the low 16 bits of the mask (classes of the
// Windows-1252 byte of each character), with the options of the high 16 bits: 0x1 the text is in
// the OEM code page, 0x2 the text is UTF-8 (this system's own text), 0x4 lower to upper case,
// 0x8 upper to lower case, 0x10 accented letters spelled in ASCII, 0x20 a blank and 0x40 a "?" for
// each character no class keeps. A character Windows-1252 cannot hold takes part as "?".
std::string fastAnsiSelect(const std::string& text, std::uint32_t mask);

// Tokens: maximal runs of characters none of which is in separators. At most maxTokens tokens
// that end at a separator (a last token that ends the text comes on top); a token that reaches
// 2048 bytes ends the scan and is dropped.
std::vector<std::string> fastTokenWhiteArray(const std::string& text, const std::string& separators,
                                             std::uint16_t maxTokens);
// The same tokens read as numbers (first "," as ".", the leading number; 0 without one).
std::vector<double> fastTokenWhiteArrayNumbers(const std::string& text, const std::string& separators,
                                               std::uint16_t maxTokens);
// The n-th token (from 1); empty when there is none, or when it fills 2048 bytes and the text
// goes on after them.
std::string fastTokenWhiteCount3(const std::string& text, const std::string& separators, std::uint16_t n);
// Wraps the words of the text (split at blanks and line ends, at most 1000) into lines of at
// most width - 1 characters joined by CR LF; every line after the first starts with indent. A word
// that does not fit after another starts a line of its own and is never broken.
std::string fastMakeLines(const std::string& text, std::uint16_t width, const std::string& indent = "");
// Every occurrence of from replaced by to, left to right; a replacement is not searched again. An
// empty from changes nothing.
std::string replaceAll(std::string text, const std::string& from, const std::string& to);
