// Code pages on iconv. Internal text is UTF-8, so the "ANSI" code page of this system is UTF-8
// (65001); the OEM code page is 850. Conversions never fail on odd input: a byte the code page
// leaves undefined becomes U+FFFD, a character the target cannot hold becomes "?".
#pragma once

#include "platform/sys/wintypes.h"

#include <string>

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;

using LANGID = WORD;
using LCID = DWORD;

UINT GetACP();   // 65001
UINT GetOEMCP(); // 850
// Code pages this system converts: 437, 850, 852, 866, 874, 932, 936, 949, 950, 1250-1258, 20866,
// 28591-28599, 65001 (each confirmed with iconv once).
BOOL IsValidCodePage(UINT codePage);

// Text in the code page to UTF-16 (CP_ACP, CP_OEMCP and CP_UTF8 as Windows reads them).
// Returns the number of UTF-16 units written; 0 for an empty text or an unusable code page.
int MultiByteToWideChar(UINT codePage, const std::string& text, std::u16string& wide);
// UTF-16 to the code page. Returns the number of bytes written; 0 for an empty text or an
// unusable code page.
int WideCharToMultiByte(UINT codePage, const std::u16string& wide, std::string& text);

// Default ANSI code page of a locale (the language id in the low 16 bits); 0 when the locale
// data has none.
UINT GetLocaleDefaultAnsiCodePage(LCID locale);
