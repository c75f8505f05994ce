// Re-encoding texts between code pages through UTF-16, and the language-code tables. Internal text
// is UTF-8: the "ANSI" code page (0) of this system is UTF-8, the OEM code page (1) is 850, 2 is
// UTF-8 too. Failures are FALSE results, never messages.
#pragma once

#include <cstdint>
#include <string>

// A code-page argument: a number, or a two-letter language code that stands for the language's
// default ANSI code page. None() is an argument of another type, which every conversion refuses.
class CodePageArg {
public:
    CodePageArg(int number) : _kind(Kind::Number), _number(number) {}
    CodePageArg(unsigned number) : _kind(Kind::Number), _number(static_cast<long long>(number)) {}
    CodePageArg(const char* code) : _kind(Kind::Text), _text(code != nullptr ? code : "") {}
    CodePageArg(std::string code) : _kind(Kind::Text), _text(std::move(code)) {}
    static CodePageArg None() { return CodePageArg(); }

    enum class Kind { Number, Text, None };
    Kind kind() const { return _kind; }
    long long number() const { return _number; }
    const std::string& text() const { return _text; }

private:
    CodePageArg() = default;
    Kind _kind = Kind::None;
    long long _number = 0;
    std::string _text;
};

// Re-encodes text from one code page to another. Equal arguments copy the text. When a step fails,
// result is the text unchanged. A refused argument returns FALSE and leaves result and length alone.
bool convMultiByte2MultiByte(const std::string& text, const CodePageArg& from, std::string& result,
                             std::size_t& length, const CodePageArg& to);
// Text to UTF-16 (wide text and its length in bytes, two per unit). An empty text is TRUE.
bool convMultiByte2Unicode(const std::string& text, const CodePageArg& codePage, std::u16string& wide,
                           std::size_t& byteCount);
// UTF-16 to a code page (byteCount 0: the whole wide text). An empty wide text gives the empty
// text and TRUE; a wide text that cannot be converted gives FALSE.
bool convUnicode2MultiByte(const std::u16string& wide, std::size_t byteCount, const CodePageArg& codePage,
                           std::string& result, std::size_t& length);

// Default ANSI code page of a two-letter language code; this system's code page (UTF-8) when the
// locale data has none. Remembers the last code asked for.
std::uint32_t lang2CodePage(const std::string& code);
// Language id of a two-letter code (primary id + 1024 * sublanguage 1); 0x0400 when unknown.
// Remembers the last code asked for.
std::uint16_t lang2LangId(const std::string& code);
// How often lang2CodePage asked the locale data (tests of its one-entry cache).
unsigned lang2CodePageQueries();
