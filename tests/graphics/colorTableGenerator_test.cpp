// The committed colour table is exactly what scripts/gen-colour-table makes of a table text.
// The text is written here from the table itself (codes 1 to 16 as decimal triples, the rest as
// rows of hexadecimal values), so the test needs nothing outside the source tree.
#include "graphics/colorTable.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

TEST(ColorTableGenerator, RegeneratesTheCommittedFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
        GTEST_SKIP() << "python3 not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray text = "| code | red, green, blue | colour |\n|---|---|---|\n";
    for (int c = 1; c <= 16; ++c) {
        const ColorEntry& e = kColorTable[static_cast<std::size_t>(c - 1)];
        text += QByteArray("| ") + QByteArray::number(c) + " | " + QByteArray::number(e.red) + ", " +
                QByteArray::number(e.green) + ", " + QByteArray::number(e.blue) + " | x |\n";
    }
    text += "\n| codes | values |\n|---|---|\n";
    for (int first = 17; first <= kColorTableSize; first += 10) {
        const int last = std::min(first + 9, kColorTableSize);
        text += QByteArray("| ") + QByteArray::number(first) + "-" + QByteArray::number(last) + " |";
        for (int c = first; c <= last; ++c) {
            const ColorEntry& e = kColorTable[static_cast<std::size_t>(c - 1)];
            text += " " + QByteArray::number((e.red << 16) | (e.green << 8) | e.blue, 16).rightJustified(6, '0').toUpper();
        }
        text += " |\n";
    }
    const QString in = dir.filePath(QStringLiteral("table.md"));
    const QString out = dir.filePath(QStringLiteral("colorTable.cpp"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    const int rc = QProcess::execute(QStringLiteral("python3"),
                                     {QStringLiteral(MVK_SOURCE_DIR "/scripts/gen-colour-table"), in, out});
    ASSERT_EQ(rc, 0);
    QFile generated(out), committed(QStringLiteral(MVK_SOURCE_DIR "/graphics/colorTable.cpp"));
    ASSERT_TRUE(generated.open(QIODevice::ReadOnly));
    ASSERT_TRUE(committed.open(QIODevice::ReadOnly));
    EXPECT_EQ(generated.readAll(), committed.readAll());
}
