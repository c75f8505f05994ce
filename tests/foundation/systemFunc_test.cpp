// Sounds, memory figures, array copy, and the file and number helpers.
#include "foundation/fileFunc.h"
#include "foundation/systemFunc.h"
#include "platform/sys/files.h"
#include "platform/sys/sound.h"
#include "tempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(Ton, PlaysTheNamedSoundOrFallsBackToTheTone)
{
    std::vector<std::string> played;
    std::vector<DWORD> tones;
    bool accept = true;
    // The sink's return value says whether the named sound played; while `accept` is true every
    // name is taken, so no tone is heard.
    SetSoundSink([&](const std::string& n) {
        played.push_back(n);
        return accept;
    });
    SetToneSink([&](DWORD f, DWORD) { tones.push_back(f); });
    EXPECT_EQ(ton("SystemHand"), 0);
    // With no name, `ton` asks for "SystemExclamation", as the recorded list below shows.
    EXPECT_EQ(ton(), 0);
    EXPECT_TRUE(tones.empty());
    accept = false;
    // Once the sink refuses, the unknown name falls back to one tone of 500.
    ton("NoSuchSound");
    EXPECT_EQ(played, (std::vector<std::string>{"SystemHand", "SystemExclamation", "NoSuchSound"}));
    EXPECT_EQ(tones, (std::vector<DWORD>{500}));
    SetSoundSink({});
    SetToneSink({});
}

TEST(MemoryEx, Figures)
{
    // Index 0 gives the total, 1 the available memory and 100 the load as a percentage, so the
    // load must lie between 0 and 100.
    double total = memoryEx(0);
    double avail = memoryEx(1);
    double load = memoryEx(100);
    EXPECT_GT(total, 0.0);
    EXPECT_GT(avail, 0.0);
    EXPECT_GE(total, avail);
    EXPECT_GE(load, 0.0);
    EXPECT_LE(load, 100.0);
    // An index it does not know, such as 7, gives 0.
    EXPECT_EQ(memoryEx(7), 0.0);
}

TEST(AClone2, CopiesEveryLevelAndKeepsSharing)
{
    auto num = [](double d) { return ArrayValue{d}; };
    Array a = std::make_shared<std::vector<ArrayValue>>(std::vector<ArrayValue>{num(1), num(2)});
    Array b = std::make_shared<std::vector<ArrayValue>>(std::vector<ArrayValue>{num(3)});
    // `a` stands at two places in `outer`, so the copy must keep those two places pointing to one
    // copied array, not to two.
    Array outer = std::make_shared<std::vector<ArrayValue>>(std::vector<ArrayValue>{ArrayValue{a}, ArrayValue{b}, ArrayValue{a}});
    outer->push_back(ArrayValue{std::string("t")});
    Array copy = aClone2(outer);
    ASSERT_NE(copy, outer);
    Array ca = std::get<Array>((*copy)[0].v);
    EXPECT_NE(ca, a);
    EXPECT_EQ(ca, std::get<Array>((*copy)[2].v)); // the same sub-array twice: one copy
    EXPECT_EQ(std::get<double>((*ca)[1].v), 2.0);
    EXPECT_EQ(std::get<std::string>((*copy)[3].v), "t");
    (*ca)[0].v = 9.0;
    EXPECT_EQ(std::get<double>((*a)[0].v), 1.0);

    // An array holding itself forms a cycle; its copy must point to itself rather than recurse
    // without end.
    Array self = std::make_shared<std::vector<ArrayValue>>(1);
    (*self)[0].v = self;
    Array selfCopy = aClone2(self);
    EXPECT_EQ(std::get<Array>((*selfCopy)[0].v), selfCopy);
    (*self)[0].v = std::monostate{}; // break the cycles again
    (*selfCopy)[0].v = std::monostate{};

    EXPECT_EQ(aClone2(nullptr), nullptr);
    Array empty = std::make_shared<std::vector<ArrayValue>>();
    Array emptyCopy = aClone2(empty);
    EXPECT_NE(emptyCopy, empty);
    EXPECT_TRUE(emptyCopy->empty());
}

TEST(Numbers, IntegAndModulo)
{
    // `integ` cuts toward zero, so -7.9 gives -7, not -8.
    EXPECT_EQ(integ(-7.9), -7.0);
    EXPECT_EQ(integ(7.9), 7.0);
    EXPECT_EQ(modulo(7, 3), 1.0);
    // The remainder takes the divisor's sign: -7 - 3 * floor(-7 / 3) = -7 + 9 = 2.
    EXPECT_EQ(modulo(-7, 3), 2.0);
    EXPECT_EQ(modulo(7, -3), -2.0);
    EXPECT_EQ(modulo(5.5, 2), 1.5);
    EXPECT_EQ(modulo(-30, 360), 330.0);
    // A divisor of 0 hands back x unchanged.
    EXPECT_EQ(modulo(5, 0), 5.0);
    EXPECT_EQ(modulo(-1.5, 360), 358.5);
    EXPECT_EQ(modulo(-720, 360), 0.0);
    EXPECT_EQ(modulo(-1e-200, 1e-100), 1e-100 - 1e-200); // a tiny remainder still takes y's sign
}

TEST(ArrayValues, KindsAndDefaultsWrittenBack)
{
    Array a = std::make_shared<std::vector<ArrayValue>>(std::vector<ArrayValue>{
        ArrayValue(3.0), ArrayValue("text"), ArrayValue(true), ArrayValue(ArrayColor{1, 2, 3}),
        ArrayValue(ArrayDimension{6, 9}), ArrayValue(ArrayCallable([](double x) { return ArrayValue(x * 2); }))});
    // Indices are 1-based: index 1 is the 3.0 at slot 0, and index 6 is the callable.
    EXPECT_TRUE(arrayElement(a, 1).isNumber());
    EXPECT_TRUE(arrayElement(a, 4).isColor());
    EXPECT_TRUE(arrayElement(a, 5).isDimension());
    ASSERT_TRUE(arrayElement(a, 6).isCallable());
    EXPECT_EQ(std::get<double>(std::get<ArrayCallable>(arrayElement(a, 6).v)(4).v), 8.0);
    // Index 7 lies past the end and index 0 before the start; both give nil, as does a null array.
    EXPECT_TRUE(arrayElement(a, 7).isNil());
    EXPECT_TRUE(arrayElement(a, 0).isNil());
    EXPECT_TRUE(arrayElement(nullptr, 1).isNil());

    // A number stays; a text, a logic value (not a number) or a missing element takes the default,
    // written back; a number the test refuses is replaced too.
    EXPECT_EQ(arrayNumberOr(a, 1, 7), 3.0);
    EXPECT_EQ(arrayNumberOr(a, 2, 7), 7.0);
    EXPECT_EQ(std::get<double>((*a)[1].v), 7.0);
    // Element 3 holds a logic value, not a number, so the default 0 is written back over it.
    EXPECT_EQ(arrayNumberOr(a, 3, 0), 0.0);
    EXPECT_TRUE((*a)[2].isNumber());
    // Index 9 lies past the end of six, so the array grows to nine, leaving slot 7 nil and putting
    // 5 in slot 8.
    EXPECT_EQ(arrayNumberOr(a, 9, 5), 5.0);
    ASSERT_EQ(a->size(), 9u);
    EXPECT_TRUE((*a)[7].isNil());
    EXPECT_EQ((*a)[8].numberOr(0), 5.0);
    // Element 1 holds 3, which fails the test v >= 5, so it is replaced by 12.
    EXPECT_EQ(arrayNumberOr(a, 1, 12, [](double v) { return v >= 5; }), 12.0);
    EXPECT_EQ((*a)[0].numberOr(0), 12.0);
    EXPECT_EQ(arrayNumberOr(nullptr, 1, 4), 4.0); // no array: the default only

    // Copies of an array keep the new kinds (the callable shared).
    Array c = aClone2(a);
    EXPECT_EQ(std::get<ArrayColor>((*c)[3].v), (ArrayColor{1, 2, 3}));
    EXPECT_EQ(std::get<ArrayDimension>((*c)[4].v), (ArrayDimension{6, 9}));
    EXPECT_TRUE((*c)[5].isCallable());
}

TEST(Folders, MakePathIsDirAndListings)
{
    TempDir dir;
    EXPECT_TRUE(dirMakePath(dir / "a/b/"));
    EXPECT_TRUE(isDir(dir / "a/b"));
    EXPECT_TRUE(isDir(dir / "a/b/"));
    EXPECT_FALSE(isDir(dir / "a/c"));
    EXPECT_TRUE(dirMakeEx(dir / "a/c/"));
    // Only one new level is made here: "x" is missing, so "x/y" fails.
    EXPECT_FALSE(dirMakeEx(dir / "x/y"));
    writeFile(dir / "file", "");
    EXPECT_FALSE(dirMakePath(dir / "file/sub/deeper")); // the first new level fails: nothing below
    EXPECT_FALSE(std::filesystem::exists(dir / "file/sub"));

    writeFile(dir / "b.gsb", "1");
    writeFile(dir / "a.GSB", "22");
    writeFile(dir / "c.gsa", "333");
    writeFile(dir / "z.gsa", "");
    std::filesystem::create_directory(dir / "d.gsa");
    // Rows follow the patterns' order (*.gsa before *.gsb), sorted by name within each pattern.
    // "a.GSB" matches despite its case, and the folder "d.gsa" is left out, which gives four rows.
    auto rows = directoryA({dir / "*.gsa", dir / "*.gsb"});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].cName, "c.gsa");
    EXPECT_EQ(rows[0].nSize, 3u);
    EXPECT_EQ(rows[1].cName, "z.gsa");
    EXPECT_EQ(rows[2].cName, "a.GSB");
    EXPECT_EQ(rows[3].cName, "b.gsb");
    EXPECT_EQ(rows[3].cFolder, dir.path());
    EXPECT_TRUE(fFile(dir / "?.gsa"));
    EXPECT_FALSE(fFile(dir / "??.gsa"));
    EXPECT_TRUE(fFile(dir / "c.gsa"));
    EXPECT_FALSE(fFile(dir / "d.gsa"));
}

TEST(Folders, PathComponentsAndDriveKinds)
{
    std::string path, drive, folder, name, ext;
    // Name and extension split at the last dot, so "ntv2.file.gsb" gives "ntv2.file" and ".gsb";
    // on this platform the drive stays empty.
    EXPECT_EQ(getPathComponents("/data/grids/ntv2.file.gsb", &path, &drive, &folder, &name, &ext), "ntv2.file.gsb");
    EXPECT_EQ(path, "/data/grids/");
    EXPECT_EQ(drive, "");
    EXPECT_EQ(name, "ntv2.file");
    EXPECT_EQ(ext, ".gsb");
    EXPECT_EQ(getPathAlone("plain.gsa"), "");

    TempDir dir;
    unsigned kind = getDriveTypDatei(dir.path());
    EXPECT_TRUE(kind == DRIVE_FIXED || kind == DRIVE_RAMDISK || kind == DRIVE_REMOTE) << kind;
    // A folder that does not exist has no drive kind and gives DRIVE_NO_ROOT_DIR.
    EXPECT_EQ(getDriveTypDatei(dir / "no/such/folder"), DRIVE_NO_ROOT_DIR);
    EXPECT_FALSE(getNetUserName().empty());
}
