// Language table, window texts with English fallback, escapes and code pages.
#include "foundation/language.h"
#include "foundation/programState.h"
#include "tempDir.h"
#include "tests/common/shellWord.h"

#include <gtest/gtest.h>

namespace {

// Writes text given in UTF-8 as a file in the code page (through iconv, like the program).
void writeLng(const std::string& path, const std::string& utf8, const char* encoding)
{
    // The text travels through the environment variable rather than the command line, so only the
    // path needs shell quoting, and printf '%s' keeps any "%" or backslash in it as written.
    std::string cmd = "printf '%s' \"$MVK_T\" | iconv -f UTF-8 -t " + std::string(encoding) + " > " + shellWord(path);
    setenv("MVK_T", utf8.c_str(), 1);
    // Being an ASSERT inside a void helper, a failed conversion (such as an encoding iconv does
    // not know) fails the test but returns only from this helper, so SetUp goes on writing the
    // other files.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

// Five language files in a fresh folder, three converted into their code page and two written as
// bytes, loaded into the program's language table before each test.
class LanguageTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Clears what an earlier test left in the program state before the table is built anew.
        resetProgramState();
        // The English file has CRLF line ends and the German one LF, so both endings are read;
        // BUTE_C holds a 1252 byte that only converts right from the English file's code page.
        writeLng(dir / "mvk_eng.lng",
                 "[LANGUAGE]\r\nLANG_ISO=eng\r\nLANG_TEXT=English\r\nLANG_CODEPAGE_FILE=1252\r\n"
                 "[WIN_STRING]\r\nSTRING_001=One\r\nSTRING_002=Two\r\nSTRING_003=Three\r\nSTRING_005=Five\r\n"
                 "STRING_006=Six\r\n"
                 "[WIN_CONTROL]\r\nBUTA_C=Button A\r\nBUTA_D=Runs A\r\nBUTB_C=Line 1<LF>Line 2\r\n"
                 "BUTB_D=Desc 1<LF>Desc 2\r\nBUTE_C=Naïve English\r\n"
                 "[WIN_MENUE]\r\nDUMMY_C=-\r\nPROSTART_C=&Start\r\nPROSTART_D=Starts it\r\nPROEND_C=&End\r\n"
                 "PROONLYD_D=no caption\r\n",
                 "CP1252");
        // LANG_ISO in capitals checks lower-casing; STRING_002 left empty checks the English
        // fallback; 5 is only in English, 7 in neither file.
        writeLng(dir / "mvk_ger.lng",
                 "[LANGUAGE]\nLANG_ISO=GER\nLANG_TEXT=Deutsch\nLANG_CODEPAGE_FILE=1252\nLANG_CODEPAGE_COMP=1252\n"
                 "[WIN_STRING]\nSTRING_001=Eins für #\nSTRING_002=\nSTRING_003=Datei <#> größer<LF>Ende\n"
                 "STRING_004=Vier\nSTRING_006=Sechs\n"
                 "[WIN_CONTROL]\nBUTA_C=Knopf Ä\n"
                 "[WIN_MENUE]\nPROSTART_C=&Anfang\n",
                 "CP1252");
        // No LANG_ISO, so the code comes from the file name; STRING_004 is in neither this file
        // nor the English one.
        writeLng(dir / "mvk_rus.lng",
                 "[LANGUAGE]\nLANG_TEXT=Русский\nLANG_CODEPAGE_FILE=1251\n[WIN_STRING]\nSTRING_001=Один\n", "CP1251");
        writeFile(dir / "MVK_XYZ.LNG", "[LANGUAGE]\nLANG_TEXT=\n"); // no display name: not offered
        // Code page 65001 is stored as 0 in the table, as TableRows checks.
        writeFile(dir / "mvk_utf.lng", "[LANGUAGE]\nLANG_ISO=utf\nLANG_TEXT=UTF\nLANG_CODEPAGE_FILE=65001\n");
        state.gaSprachen = spracheTabelleLaden(dir.path());
    }
    void TearDown() override { resetProgramState(); }
    TempDir dir;
};

} // namespace

TEST_F(LanguageTest, TableRows)
{
    // The file with an empty LANG_TEXT is left out, so five files give four rows.
    ASSERT_EQ(state.gaSprachen.size(), 4u); // sorted by name: eng, ger, rus, utf
    const SprachEintrag& eng = state.gaSprachen[0];
    EXPECT_EQ(eng.cCode, "eng");
    EXPECT_EQ(eng.nNummer, 2);
    EXPECT_EQ(eng.cPfad, dir / "mvk_eng.lng");
    EXPECT_EQ(eng.nCodePage, 1252u);
    EXPECT_FALSE(eng.lWarnung);
    EXPECT_EQ(state.gaSprachen[1].cCode, "ger"); // LANG_ISO lower-cased
    EXPECT_EQ(state.gaSprachen[1].nNummer, 1);
    EXPECT_EQ(state.gaSprachen[2].cCode, "rus"); // from the file name
    EXPECT_EQ(state.gaSprachen[2].cName, "Русский");
    EXPECT_EQ(state.gaSprachen[3].nCodePage, 0u); // this system's own code page: no conversion

    // A folder without language files still yields one row, whose path follows the mvk_<code>.lng
    // pattern.
    TempDir empty;
    auto none = spracheTabelleLaden(empty.path());
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].cCode, "???");
    EXPECT_EQ(none[0].cName, "No language files found");
    EXPECT_EQ(none[0].cPfad, empty / "mvk_???.lng");
}

TEST_F(LanguageTest, Queries)
{
    EXPECT_TRUE(isSprache("eng"));
    // Codes match exactly: upper case or empty finds nothing.
    EXPECT_FALSE(isSprache("ENG"));
    EXPECT_FALSE(isSprache(""));
    EXPECT_EQ(getSprachPfad("ger"), dir / "mvk_ger.lng");
    EXPECT_EQ(getSprachPfad("xxx"), "");
    EXPECT_EQ(getSprachCodePage("rus"), 1251u);
    EXPECT_EQ(getSprachCodePage("xxx"), 0u);
}

TEST_F(LanguageTest, NumberedTextsWithFallbackStopAndEscapes)
{
    state.gcSprache = "ger";
    auto t = getSprachFileText("WIN");
    // Always 100 texts, whatever the files hold.
    ASSERT_EQ(t.size(), 100u);
    EXPECT_EQ(t[0], "Eins für #");                 // converted from 1252, "#" left alone
    EXPECT_EQ(t[1], "Two");                        // empty in German: English
    EXPECT_EQ(t[2], "Datei # größer\r\nEnde");     // "<#>" and "<LF>"
    EXPECT_EQ(t[3], "Vier");
    EXPECT_EQ(t[4], "Five");                       // only in English
    EXPECT_EQ(t[5], "Sechs");
    // Lookup stops at the first number missing from both files, so every later text is "-" even
    // where an entry exists.
    EXPECT_EQ(t[6], "-");                          // 7 missing in both: the rest is "-"
    EXPECT_EQ(t[99], "-");

    state.gcSprache = "rus";
    t = getSprachFileText("WIN");
    EXPECT_EQ(t[0], "Один");
    EXPECT_EQ(t[1], "Two");
    EXPECT_EQ(t[3], "-"); // 4 is in neither file
    // Russian stops at 4, so English's STRING_005 is never reached.
    EXPECT_EQ(t[4], "-"); // reading stopped at 4

    state.gcSprache = "eng";
    EXPECT_EQ(getSprachFileText("WIN")[3], "-");
    EXPECT_EQ(getSprachFileText("NOSUCH")[0], "-");
}

TEST_F(LanguageTest, ControlTexts)
{
    state.gcSprache = "ger";
    // An empty name stands for a control without label and gives an empty row.
    auto rows = getSprachFileControl("WIN", {"BUTA", "", "BUTB", "BUTE", "BUTX"});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].cCaption, "Knopf Ä");
    // Caption and description fall back to English each on its own.
    EXPECT_EQ(rows[0].cDescription, "Runs A");
    EXPECT_EQ(rows[1].cCaption, ""); // a control without label
    EXPECT_EQ(rows[1].cDescription, "");
    EXPECT_EQ(rows[2].cCaption, "Line 1\r\nLine 2");
    // "<LF>" becomes CRLF in a caption but a bare LF in a description.
    EXPECT_EQ(rows[2].cDescription, "Desc 1\nDesc 2");
    // An English text is converted from the English file's code page, not the current one's.
    state.gcSprache = "rus";
    rows = getSprachFileControl("WIN", {"BUTE"});
    EXPECT_EQ(rows[0].cCaption, "Naïve English");
    EXPECT_EQ(getSprachFileControl("WIN", {"BUTX"})[0].cCaption, "");
}

TEST_F(LanguageTest, MenuTexts)
{
    state.gcSprache = "ger";
    // Each row holds the caption and, where there is one, the description; a "-" caption or a
    // missing one gives only "-".
    auto rows = getSprachFileMenue("WIN", {"PROSTART", "DUMMY", "PROEND", "PROONLYD"});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"&Anfang", "Starts it"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"-"}));
    EXPECT_EQ(rows[2], (std::vector<std::string>{"&End"}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"-"}));
}

TEST_F(LanguageTest, LongValuesAreCutAt999Bytes)
{
    // Overwrites the English file after the table was loaded; its path in the table stays the
    // same.
    writeFile(dir / "mvk_eng.lng", "[LANGUAGE]\nLANG_TEXT=English\n[WIN_STRING]\nSTRING_001=" + std::string(1200, 'z') + "\n");
    state.gcSprache = "eng";
    // 1200 bytes are cut to the first 999.
    EXPECT_EQ(getSprachFileText("WIN")[0], std::string(999, 'z'));
}

TEST(LanguageFiles, ShippedFilesDeclareTheirLanguage)
{
    resetProgramState();
    // The shipped folder must hold exactly the two languages, English first.
    auto table = spracheTabelleLaden(std::string(MVK_SOURCE_DIR) + "/resources/lang/");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].cCode, "eng");
    EXPECT_EQ(table[0].cName, "English");
    EXPECT_EQ(table[0].nCodePage, 1252u);
    EXPECT_EQ(table[1].cCode, "ger");
    EXPECT_EQ(table[1].cName, "Deutsch");
    EXPECT_EQ(table[1].nCodePage, 1252u);
}

TEST(HelpFiles, EveryKeywordHasAnAnchorInBothLanguages)
{
    // "d" and "e" pick the two help files; the failure message names the language and the missing
    // id.
    for (const char* lang : {"d", "e"}) {
        std::string html = readFile(std::string(MVK_SOURCE_DIR) + "/resources/help/morvaskel_" + lang + ".html");
        for (const char* key : {"contents", "index", "HelpIndex", "a_morvaskel", "a_ntv2analyse", "a_ntv2asciiconv",
                                "a_ntv2binaryconv", "a_ntv2extraction", "a_ntv2export", "a_ntv2import", "a_ntv2gitter",
                                "a_ntv2scopes", "a_ntv2shifts", "a_auswahldrucken", "a_auswahlspeichern",
                                "a_farbeinstellung", "a_editoreinstellung", "a_spracheauswahl"})
            EXPECT_NE(html.find(std::string("id=\"") + key + "\""), std::string::npos) << lang << " " << key;
    }
}
