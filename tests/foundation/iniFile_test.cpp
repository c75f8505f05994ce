// Settings-file reading and writing: exact file text and lenient reads.
#include "foundation/iniFunc.h"
#include "platform/sys/profile.h"
#include "tempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(IniWrite, NewFileThenNewSectionGetsExactlyOneBlankLine)
{
    TempDir dir;
    const std::string f = dir / "morvaskel.ini";
    ASSERT_TRUE(writeIniString("Copyright", "Copyright", "owner", f));
    ASSERT_TRUE(writeIniString("Copyright", "Version", "Morvaskel 7.01", f));
    ASSERT_TRUE(writeIniString("Config", "Sprache", "ger", f));
    ASSERT_TRUE(writeIniString("Config", "Tooltip", "T", f));
    ASSERT_TRUE(writeIniString("Copyright", "Version", "Morvaskel 7.02", f)); // replaced in place
    EXPECT_EQ(readFile(f), "[Copyright]\n"
                           "Copyright=owner\n"
                           "Version=Morvaskel 7.02\n"
                           "\n"
                           "[Config]\n"
                           "Sprache=ger\n"
                           "Tooltip=T\n");
}

TEST(IniWrite, NewKeyGoesAfterLastLineOfItsSectionAndCrLfIsKept)
{
    TempDir dir;
    const std::string f = dir / "a.ini";
    writeFile(f, "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    ASSERT_TRUE(writeIniString("a", "Z", "3", f)); // names match without regard to case
    EXPECT_EQ(readFile(f), "[A]\r\nx=1\r\nZ=3\r\n\r\n[B]\r\ny=2\r\n");
}

TEST(IniWrite, HandEditedSectionCaseIsTheSameSectionNotADuplicate)
{
    TempDir dir;
    const std::string f = dir / "a.ini";
    writeFile(f, "[Copyright]\nVersion=Morvaskel 7.01\n\n[config]\nSprache=eng\n");
    ASSERT_TRUE(writeIniString("Config", "Sprache", "ger", f));
    EXPECT_EQ(readFile(f), "[Copyright]\nVersion=Morvaskel 7.01\n\n[config]\nSprache=ger\n");
    EXPECT_EQ(getIniString("Config", "Sprache", f), "ger");
}

TEST(IniWrite, SectionWhoseNameIsPartOfAnotherCountsAsPresent)
{
    // A name inside a longer section name counts as present: appended without the empty line.
    TempDir dir;
    const std::string f = dir / "a.ini";
    writeFile(f, "[Configuration]\na=1\n");
    ASSERT_TRUE(writeIniString("Config", "b", "2", f));
    ASSERT_TRUE(writeIniString("ration", "c", "3", f));
    ASSERT_TRUE(writeIniString("Shift", "d", "4", f)); // new: after one empty line
    EXPECT_EQ(readFile(f), "[Configuration]\na=1\n[Config]\nb=2\n[ration]\nc=3\n\n[Shift]\nd=4\n");
    EXPECT_EQ(getIniString("Config", "b", f), "2");
}

TEST(IniWrite, WriteIntoMissingFolderFails)
{
    TempDir dir;
    EXPECT_FALSE(writeIniString("A", "x", "2", dir / "missing/folder.ini"));
}

// A settings file that cannot be written is refused and left as it was. Root writes files whose
// mode forbids it, so the failure is provoked in ways that hold for every user too: a folder
// standing where the file should be, a path through a file, and a file on a read-only file system.
TEST(IniWrite, UnwritableTargetIsRefusedAndLeftAlone)
{
    TempDir dir;
    const std::string folder = dir / "folder.ini";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    writeFile(folder + "/inside", "kept\n");
    EXPECT_FALSE(writeIniString("A", "x", "2", folder));
    EXPECT_EQ(readFile(folder + "/inside"), "kept\n");

    const std::string file = dir / "plain.ini";
    writeFile(file, "[A]\nx=1\n");
    EXPECT_FALSE(writeIniString("A", "x", "2", file + "/sub.ini"));
    EXPECT_EQ(readFile(file), "[A]\nx=1\n");

    const std::string before = readFile("/proc/version");
    ASSERT_FALSE(before.empty());
    EXPECT_FALSE(writeIniString("A", "x", "2", "/proc/version"));
    EXPECT_EQ(readFile("/proc/version"), before);

    if (::geteuid() != 0) { // the mode bits only bind other users
        const std::string ro = dir / "ro.ini";
        writeFile(ro, "[A]\nx=1\n");
        ::chmod(ro.c_str(), 0444);
        EXPECT_FALSE(writeIniString("A", "x", "2", ro));
        EXPECT_EQ(readFile(ro), "[A]\nx=1\n");
    }
}

TEST(IniWrite, LineBreakInValueIsRefused)
{
    TempDir dir;
    const std::string f = dir / "a.ini";
    writeFile(f, "[A]\nx=1\n");
    EXPECT_FALSE(writeIniString("A", "x", "2\n[Evil]", f));
    EXPECT_EQ(readFile(f), "[A]\nx=1\n");
}

TEST(IniWrite, DeleteKeyAndSection)
{
    TempDir dir;
    const std::string f = dir / "a.ini";
    writeFile(f, "[A]\nx=1\ny=2\n\n[B]\nz=3\n");
    EXPECT_TRUE(WritePrivateProfileStringA("A", "x", nullptr, f));
    EXPECT_TRUE(WritePrivateProfileStringA("B", nullptr, nullptr, f));
    EXPECT_EQ(readFile(f), "[A]\ny=2\n\n");
}

TEST(IniRead, LenientReads)
{
    TempDir dir;
    const std::string f = dir / "a.ini";
    writeFile(f, "[Config]\r\n  Farben =  abc  \r\nEmpty=\nDup=first\nDup=second\n[config]\nOther=1\n");
    EXPECT_EQ(getIniString("CONFIG", "farben", f), "abc");
    EXPECT_EQ(getIniString("Config", "Empty", f), "");
    EXPECT_EQ(getIniString("Config", "Dup", f), "first");
    EXPECT_EQ(getIniString("Config", "Other", f), ""); // only the first section of a name counts
    EXPECT_EQ(getIniString("Config", "Missing", f), "");
    EXPECT_EQ(getIniString("Nope", "Farben", f), "");
    EXPECT_EQ(getIniString("Config", "Farben", dir / "none.ini"), "");
    // A value in a pair of quotes is read without them; a lone or mixed quote stays.
    const std::string q = dir / "q.ini";
    writeFile(q, "[Config]\nA=\"/home/a b/\"\nB='x'\nC=\"x'\nD=\"\n");
    EXPECT_EQ(getIniString("Config", "A", q), "/home/a b/");
    EXPECT_EQ(getIniString("Config", "B", q), "x");
    EXPECT_EQ(getIniString("Config", "C", q), "\"x'");
    EXPECT_EQ(getIniString("Config", "D", q), "\"");
}

TEST(IniRead, LongValuesAreCutToTheBufferLessOne)
{
    TempDir dir;
    const std::string f = dir / "a.ini";
    writeFile(f, "[A]\nlong=" + std::string(300, 'x') + "\nlang=" + std::string(1200, 'y') + "\numl=" +
                     std::string(254, 'a') + "\xC3\xA4" + "\n");
    EXPECT_EQ(getIniString("A", "long", f), std::string(255, 'x'));
    EXPECT_EQ(getIniString("A", "lang", f, 1000), std::string(999, 'y'));
    // A UTF-8 character that does not fit whole is left out.
    EXPECT_EQ(getIniString("A", "uml", f), std::string(254, 'a'));
}

TEST(IniRead, SectionNames)
{
    TempDir dir;
    const std::string f = dir / "a.ini";
    writeFile(f, "[One]\na=1\n[Two]\n");
    std::string list;
    GetPrivateProfileStringA(nullptr, nullptr, "", list, 2048, f);
    EXPECT_EQ(list, std::string("One\0Two\0", 8));
}

TEST(IniRead, ByteOrderMarkIsNoPartOfTheFirstSection)
{
    TempDir dir;
    const std::string f = dir / "a.ini";
    writeFile(f, "\xEF\xBB\xBF[LANGUAGE]\nLANG_TEXT=English\n");
    EXPECT_EQ(getIniString("LANGUAGE", "LANG_TEXT", f), "English");
    ASSERT_TRUE(writeIniString("LANGUAGE", "LANG_ISO", "eng", f));
    EXPECT_EQ(readFile(f), "\xEF\xBB\xBF[LANGUAGE]\nLANG_TEXT=English\nLANG_ISO=eng\n");
}
