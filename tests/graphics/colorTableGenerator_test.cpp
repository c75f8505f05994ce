// The colour table: known codes have their colours, and the committed table is exactly what
// scripts/gen-colour-table makes of the committed list of codes (scripts/colour-table.md).
#include "graphics/colorTable.h"
#include "tests/common/require.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

TEST(ColorTable, KnownCodesHaveTheirColours)
{
    struct Known {
        int code;
        std::uint8_t r, g, b;
    };
    // The base palette's ends and its light gray, the first and last named colours, the eight
    // grays in the middle of the table and a few between.
    const Known known[] = {
        {1, 0, 0, 160},      {7, 192, 192, 192},  {15, 255, 255, 255}, {16, 0, 0, 0},
        {17, 0xF0, 0xF8, 0xFF}, {40, 0x8A, 0x2B, 0xE2}, {142, 0x8B, 0x69, 0x14}, {143, 32, 32, 32},
        {146, 128, 128, 128}, {150, 240, 240, 240}, {151, 0x00, 0xEE, 0x00}, {264, 0x00, 0x00, 0x80},
        {410, 0xCD, 0xCD, 0x00}, {411, 0x8B, 0x8B, 0x00},
    };
    ASSERT_EQ(kColorTableSize, 411);
    for (const Known& k : known) {
        const ColorEntry& e = kColorTable[static_cast<std::size_t>(k.code - 1)];
        EXPECT_EQ(e.red, k.r) << k.code;
        EXPECT_EQ(e.green, k.g) << k.code;
        EXPECT_EQ(e.blue, k.b) << k.code;
    }
}

TEST(ColorTable, GeneratorRemakesTheCommittedTable)
{
    MVK_REQUIRE(!std::string(MVK_PYTHON3).empty(), "python3");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("colorTable.cpp"));
    const int rc = QProcess::execute(QStringLiteral(MVK_PYTHON3),
                                     {QStringLiteral(MVK_SOURCE_DIR "/scripts/gen-colour-table"),
                                      QStringLiteral(MVK_SOURCE_DIR "/scripts/colour-table.md"), out});
    ASSERT_EQ(rc, 0);
    QFile generated(out), committed(QStringLiteral(MVK_SOURCE_DIR "/graphics/colorTable.cpp"));
    ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    EXPECT_EQ(generated.readAll(), committed.readAll());
}
