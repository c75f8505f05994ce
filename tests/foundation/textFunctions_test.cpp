// Number text, the one-pass text functions and code-page conversion.
#include "foundation/codePage.h"
#include "foundation/fastString.h"
#include "foundation/normNum.h"
#include "foundation/settings.h"
#include "tempDir.h"
#include "tests/common/require.h"
#include "tests/common/shellWord.h"

#include <clocale>
#include <gtest/gtest.h>

TEST(NormNum, CallersDefaults)
{
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {12.5, "12.5"},
        {3, "3.0"},
        {0, "0.0"},
        {-0.25, "-0.25"},
        {-0.0, "0.0"},   // zero has no sign
        {-1e-13, "0.0"}, // nor has a negative number that rounds to zero
        {1.0 / 3.0, "0.333333333333"},
        {123.456, "123.456"},
        {100, "100.0"},
        {12345678901234.0, "12345678901234"},
        {123456789012345.0, "123456789012345"},
        {1234567890123456.0, "***************"},
        {-99999999999999.0, "-99999999999999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normNum(c.value, 15, true), c.expected) << c.value;
}

TEST(NormNum, TextsWidthsAndComma)
{
    EXPECT_EQ(normNum(std::string("12,5"), 15, true), "12.5");
    EXPECT_EQ(normNum(std::string("1,2,3"), 15, true), "1.2");
    EXPECT_EQ(normNum(std::string("7,50"), 15, true), "7.5");
    EXPECT_EQ(normNum(std::string("abc"), 15, true), "0.0");
    EXPECT_EQ(normNum(std::string("-0"), 15, true), "0.0");
    EXPECT_EQ(normNum(std::string("-0,000"), 15, true), "0.0");
    EXPECT_EQ(normNum(-0.0, 6), "0.0000");
    EXPECT_EQ(normNum(12.5), "12.500000000000");
    EXPECT_EQ(normNum(12.5, 6), "12.500");
    EXPECT_EQ(normNum(1234.5678, 5), " 1235");
    EXPECT_EQ(normNum(1234.5, 3), "***");
    EXPECT_EQ(normNum(1234.6, 4, true), "1235"); // integer part exactly as wide as the field
    EXPECT_EQ(normNum(12.5, 15, true, true), "12,5");
}

TEST(NormNum, IndependentOfTheNumericLocale)
{
    // A German locale, made for this test, has "," as decimal mark.
    TempDir loc;
    std::string cmd = "localedef -i de_DE -f UTF-8 " + shellWord(loc.path() + "de_DE.UTF-8") + " >/dev/null 2>&1";
    MVK_REQUIRE(std::system(cmd.c_str()) == 0,
                "localedef and the de_DE locale sources (package locales) to make a comma locale from");
    setenv("LOCPATH", loc.path().c_str(), 1);
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    EXPECT_STREQ(buf, "2,5"); // the C library now writes commas
    EXPECT_EQ(normNum(12.5, 15, true), "12.5");
    EXPECT_EQ(normNum(std::string("7,25"), 15, true), "7.25");
    EXPECT_EQ(zahlWert("1.5"), 1.5);
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
}

TEST(FastAnsiSelect, ClassesOptionsAndTransliteration)
{
    // 0x450: digits, a-z and the lower-case accented letters (with sharp s and y diaeresis).
    EXPECT_EQ(fastAnsiSelect("Ab1 ü-ßÿÄ", 0x450), "b1üßÿ");
    // Upper-case classes with transliteration: Ä -> Ae, × stays.
    EXPECT_EQ(fastAnsiSelect("ÄÖ×", 0x00100600), "AeOe×");
    EXPECT_EQ(fastAnsiSelect("äö÷", 0x00100600), "aeoe÷");
    // Lower to upper with transliteration: ä -> AE, ß -> SS, ÿ -> y.
    EXPECT_EQ(fastAnsiSelect("äßÿ", 0x00140600), "AESSy");
    // Upper to lower spells with the lower-case pair.
    EXPECT_EQ(fastAnsiSelect("ÄB", 0x00180220), "aeb");
    // The eight special letters.
    EXPECT_EQ(fastAnsiSelect("ŠŒŽšœžŸ¢", 0x00100800), "SCZsozyc");
    // Only options: nothing, blanks or question marks, one per character.
    EXPECT_EQ(fastAnsiSelect("aé", 0x00010000), "");
    EXPECT_EQ(fastAnsiSelect("aé", 0x00200000), "  ");
    EXPECT_EQ(fastAnsiSelect("aé", 0x00400000), "??");
    EXPECT_EQ(fastAnsiSelect("aé", 0x00600000), "  ");
    // ÿ only with class 0x400; ÷ belongs to the lower-case class.
    EXPECT_EQ(fastAnsiSelect("ÿ", 0x0200), "");
    EXPECT_EQ(fastAnsiSelect("x", 0), "x");
    // OEM input (code page 850: 0x84 is ä).
    EXPECT_EQ(fastAnsiSelect("\x84", 0x00010400), "ä");
}

TEST(FastTokens, SplitAndCount)
{
    EXPECT_TRUE(fastTokenWhiteArray("  ;; ", " ;", 10).empty());
    EXPECT_EQ(fastTokenWhiteArray("one two three", " ", 2), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(fastTokenWhiteArray(" a;;b c ", " ;", 10), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(fastTokenWhiteArray("a b", " ", 0).empty());
    EXPECT_EQ(fastTokenWhiteArrayNumbers("1,5 2,5,7 x", " ", 10), (std::vector<double>{1.5, 2.5, 0.0}));
    // A token of 2048 bytes ends the scan and is dropped.
    EXPECT_EQ(fastTokenWhiteArray("a " + std::string(2048, 'x') + " b", " ", 10), (std::vector<std::string>{"a"}));

    EXPECT_EQ(fastTokenWhiteCount3("Über die Brücke", " ", 3), "Brücke");
    EXPECT_EQ(fastTokenWhiteCount3("a b ", " ", 3), "");
    EXPECT_EQ(fastTokenWhiteCount3("a b", " ", 0), "");
    EXPECT_EQ(fastTokenWhiteCount3(std::string(2048, 'x'), " ", 1), std::string(2048, 'x'));
    EXPECT_EQ(fastTokenWhiteCount3(std::string(2048, 'x') + " y", " ", 1), "");
}

TEST(FastMakeLines, Wrapping)
{
    EXPECT_EQ(fastMakeLines("aaaa bbbb cccc dddd eeee ffff gggg", 10), "aaaa bbbb\r\ncccc dddd\r\neeee ffff\r\ngggg");
    EXPECT_EQ(fastMakeLines("one\r\ntwo  three", 50), "one two three");
    EXPECT_EQ(fastMakeLines("", 10), "");
    EXPECT_EQ(fastMakeLines("verylongword short", 5), "verylongword\r\nshort");
    EXPECT_EQ(fastMakeLines("ää öö üü", 6, "> "), "ää öö\r\n> üü"); // counts characters, not bytes
}

TEST(CodePage, Conversions)
{
    std::string out = "untouched";
    std::size_t len = 99;
    EXPECT_TRUE(convMultiByte2MultiByte("\xE4\xF6\xFC\xDF\x80", 1252, out, len, 0));
    EXPECT_EQ(out, "äöüß€");
    EXPECT_EQ(len, out.size());
    EXPECT_TRUE(convMultiByte2MultiByte("\xCF\xF0\xE8", 1251, out, len, 0));
    EXPECT_EQ(out, "При");
    EXPECT_TRUE(convMultiByte2MultiByte("a€Ж", 0, out, len, 1252));
    EXPECT_EQ(out, "a\x80?"); // a character 1252 cannot hold becomes "?"
    EXPECT_TRUE(convMultiByte2MultiByte("\x81x", 1252, out, len, 0));
    EXPECT_EQ(out, "\xEF\xBF\xBDx"); // an undefined byte becomes U+FFFD, never invalid UTF-8
    EXPECT_TRUE(convMultiByte2MultiByte("same", 0, out, len, 0));
    EXPECT_EQ(out, "same");
    EXPECT_TRUE(convMultiByte2MultiByte("", 1252, out, len, 0));
    EXPECT_EQ(out, "");
    EXPECT_EQ(len, 0u);
    EXPECT_TRUE(convMultiByte2MultiByte("\xE4", "de", out, len, 0)); // a language code: its code page
    EXPECT_EQ(out, "ä");
    EXPECT_TRUE(convMultiByte2MultiByte("\xE4", 12345, out, len, 0)); // invalid number: this system's own
    EXPECT_EQ(out, "\xEF\xBF\xBD");

    out = "keep";
    len = 4;
    EXPECT_FALSE(convMultiByte2MultiByte("x", CodePageArg::None(), out, len, 0));
    EXPECT_EQ(out, "keep");
    EXPECT_EQ(len, 4u);

    std::u16string wide;
    std::size_t bytes = 0;
    EXPECT_TRUE(convMultiByte2Unicode("Aä", 0, wide, bytes));
    EXPECT_EQ(wide, u"Aä");
    EXPECT_EQ(bytes, 4u);
    EXPECT_TRUE(convUnicode2MultiByte(u"Aä", 4, 1252, out, len));
    EXPECT_EQ(out, "A\xE4");
    EXPECT_TRUE(convUnicode2MultiByte(std::u16string(u"ab\0cd", 5), 0, 2, out, len));
    EXPECT_EQ(out, "ab");
}

TEST(CodePage, LanguageTables)
{
    EXPECT_EQ(lang2LangId("de"), 0x0407);
    EXPECT_EQ(lang2LangId("DE"), 0x0407);
    EXPECT_EQ(lang2LangId("DE"), 0x0407);
    EXPECT_EQ(lang2LangId("kt"), 0x0411);
    EXPECT_EQ(lang2LangId("xx"), 0x0400);
    EXPECT_EQ(lang2LangId("sr"), lang2LangId("hr"));
    EXPECT_EQ(lang2CodePage("de"), 1252u);
    EXPECT_EQ(lang2CodePage("ru"), 1251u);
    EXPECT_EQ(lang2CodePage("pl"), 1250u);
    EXPECT_EQ(lang2CodePage("ja"), 932u);
    EXPECT_EQ(lang2CodePage("hy"), 65001u); // no code page of its own: this system's
    unsigned before = lang2CodePageQueries();
    lang2CodePage("el");
    lang2CodePage("el");
    EXPECT_EQ(lang2CodePageQueries(), before + 1);
}

TEST(ReplaceAll, ReplacesLeftToRightAndLeavesAnEmptyPatternAlone)
{
    struct Case {
        const char *text, *from, *to, *expected;
    };
    const Case cases[] = {
        {"a<LF>b<LF>", "<LF>", "\r\n", "a\r\nb\r\n"},
        {"aaa", "a", "aa", "aaaaaa"}, // a replacement is not searched again
        {"aaaa", "aa", "a", "aa"},
        {"abc", "", "x", "abc"}, // empty pattern: unchanged, and the call returns
        {"", "", "", ""},
        {"abc", "d", "x", "abc"},
        {"# und #", "#", "", " und "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expected) << c.text << " / " << c.from;
}
