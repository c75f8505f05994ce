// ASCII reader (free-form and fixed-column layouts) and writer.
#include "ntv2_io.h"
#include "pravix_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace pravix;

namespace {

// A 2 x 2 grid in free form: from S_LAT/N_LAT and LAT_INC, (150750 - 150585) / 165 + 1 = 2 rows,
// and from E_LONG/W_LONG and LONG_INC, (-73200 - -73410) / 210 + 1 = 2 columns, matching GS_COUNT
// 4. The third node line has only the two shifts, and the fourth writes a number with a decimal
// comma.
const char* const kFreeForm = R"(# free form, as written by common tools
NUM_OREC 11
NUM_SREC 11
NUM_FILE 1
GS_TYPE  SECONDS
VERSION  NTv2.0
SYSTEM_F RS_MNE
SYSTEM_T ETRS89
MAJOR_F  6377397.155
MINOR_F  6356078.963
MAJOR_T  6378137.0
MINOR_T  6356752.314

SUB_NAME RS_MNE
PARENT   NONE
CREATED  09-02-12
UPDATED  09-02-12
S_LAT    150585.0
N_LAT    150750.0
E_LONG   -73410.0
W_LONG   -73200.0
LAT_INC  165.0
LONG_INC 210.0
GS_COUNT 4

1.28485203      18.76392555     0.0             0.0
1.279158        18.73803139     0.0             0.0
16 54
1.5 -2,5e-1 0 0
END
)";

// Key in columns 1-8, the value glued to it from column 9; CR LF line ends.
const char* const kFixedColumns =
    "NUM_OREC 11\r\n"
    "NUM_SREC 11\r\n"
    "NUM_FILE  1\r\n"
    "GS_TYPE SECONDS\r\n"
    "VERSION NTv2.0  \r\n"
    "DATUM_F NZGD49  \r\n"
    "DATUM_T NZGD2000\r\n"
    "MAJOR_F  6378388.000\r\n"
    "MINOR_F  6356911.946\r\n"
    "MAJOR_T  6378137.000\r\n"
    "MINOR_T  6356752.314\r\n"
    "SUB_NAMENZNAT\r\n"
    "PARENT  NONE\r\n"
    "CREATED 20111999\r\n"
    "UPDATED 20111999\r\n"
    "S_LAT    -172800.000000\r\n"
    "N_LAT    -169200.000000\r\n"
    "E_LONG   -648000.000000\r\n"
    "W_LONG   -644400.000000\r\n"
    "LAT_INC     3600.000000\r\n"
    "LONG_INC    3600.000000\r\n"
    "GS_COUNT     4\r\n"
    " -2.749746  7.165792  0.000000  0.000000\r\n"
    "-1234.500000-1234.250000  0.000000  0.000000\r\n"
    " -2.750000  7.250000  0.000000  0.000000\r\n"
    " -2.750000  7.250000  0.000000  0.000000\r\n"
    "END             \r\n";

// A failed parse is recorded with its English error text but does not stop the test, so the caller
// still gets the partly filled result back.
LoadedFile loadOk(std::string_view text)
{
    LoadedFile loaded;
    Error error;
    EXPECT_TRUE(loadAsciiMemory(text, loaded, error)) << errorText(error, Language::English);
    return loaded;
}

} // namespace

TEST(AsciiReader, ReadsTheFreeFormLayout)
{
    LoadedFile f = loadOk(kFreeForm);
    ASSERT_EQ(f.file.grids.size(), 1u);
    // Text values come back padded with spaces to eight characters.
    EXPECT_EQ(f.file.overview.systemF, "RS_MNE  ");
    EXPECT_EQ(f.file.overview.majorF, 6377397.155);
    EXPECT_EQ(f.file.grids[0].rows, 2);
    EXPECT_EQ(f.file.grids[0].cols, 2);
    const auto& n = f.nodes[0];
    EXPECT_EQ(n[0].v[0], 1.28485203f);
    EXPECT_EQ(n[0].v[1], 18.76392555f);
    // The node line "16 54" gives shifts 16 and 54 and leaves both accuracies at zero.
    EXPECT_EQ(n[2].v[0], 16.0f); // two numbers: accuracies 0
    EXPECT_EQ(n[2].v[3], 0.0f);
    EXPECT_EQ(n[3].v[1], -0.25f); // decimal comma accepted
}

// The limits give 2 x 2 nodes: (-169200 - -172800) / 3600 + 1 = 2 rows and (-644400 - -648000) /
// 3600 + 1 = 2 columns.
TEST(AsciiReader, ReadsTheFixedColumnLayout)
{
    LoadedFile f = loadOk(kFixedColumns);
    // The DATUM_F spelling of the key is kept, padded to eight characters, next to the value.
    EXPECT_EQ(f.file.overview.keySystemF, "DATUM_F ");
    EXPECT_EQ(f.file.overview.systemT, "NZGD2000");
    // "SUB_NAMENZNAT" has no space between key and value, so the reader splits it at column 9.
    EXPECT_EQ(f.file.grids[0].name, "NZNAT   ");
    EXPECT_EQ(f.file.grids[0].sLat, -172800.0);
    EXPECT_EQ(f.nodes[0][0].v[1], 7.165792f);
    EXPECT_EQ(f.nodes[0][1].v[0], -1234.5f); // numbers glued by their minus sign
    EXPECT_EQ(f.nodes[0][1].v[1], -1234.25f);
}

// What the writer writes reads back to the same bits, odd values included.
TEST(AsciiWriter, RoundTripsEveryValueExactly)
{
    // The edits add a quote, a backslash and a control byte to a text value, plus a blank text
    // value, a negative zero limit and extreme floats. With E_LONG -3600 and W_LONG -0.0 the grid
    // stays at (0 - -3600) / 3600 + 1 = 2 columns.
    LoadedFile f = loadOk(kFixedColumns);
    f.file.overview.version = std::string("A\"B\\C\x01  ");
    f.file.grids[0].updated = "        ";
    f.file.grids[0].wLong = -0.0; // file-wide: -0.0 comes back as -0.0
    f.file.grids[0].eLong = -3600.0;
    f.file.grids[0].cols = 2;
    f.nodes[0][2].v[0] = 1e-7f;
    f.nodes[0][2].v[1] = 3.4028235e38f;
    f.nodes[0][3].v[0] = 1.17549435e-38f;
    f.nodes[0][3].v[1] = -0.0f;
    f.nodes[0][3].v[2] = -1.0f;
    std::string text = asciiText(f);
    LoadedFile back = loadOk(text);
    EXPECT_EQ(back.file.overview.version, f.file.overview.version);
    // Comparing the binary forms checks every field and node bit for bit, so -0.0 and 0.0 would
    // differ here.
    EXPECT_EQ(binaryBytes(back), binaryBytes(f));
    // Writing the text read back gives the same text again, so the writer's output is stable.
    EXPECT_EQ(asciiText(back), text);
    // The output uses LF line ends even though the input used CR LF.
    EXPECT_NE(text.find("W_LONG   -0.0\n"), std::string::npos);
}

// Node values as text, column by column: a value repeated in its column is written as itself again,
// also where it equals the one above without being the same bits (0.0 and -0.0), and NaN after NaN.
TEST(AsciiWriter, NodeTextsFollowEveryValueDownItsColumn)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<std::pair<Node, std::string>> rows = {
        {{{0.0f, 0.0f, 0.0f, 0.0f}}, "0.0 0.0 0.0 0.0"},
        {{{-0.0f, -0.0f, 0.0f, 0.0f}}, "-0.0 -0.0 0.0 0.0"},
        {{{-0.0f, 0.0f, 1e-5f, 1.0f}}, "-0.0 0.0 1e-05 1.0"},
        {{{nan, nan, 1e-5f, 1.0f}}, "nan nan 1e-05 1.0"},
        {{{nan, inf, 16777216.0f, 1.5f}}, "nan inf 16777216.0 1.5"},
        {{{1e10f, -inf, 0.0001f, 123456.0f}}, "1e+10 -inf 1e-04 123456.0"},
        {{{1.7889707f, -1.6947064f, 0.012f, 0.02f}}, "1.7889707 -1.6947064 0.012 0.02"},
        {{{1.7889707f, -1.6947064f, 0.012f, 0.02f}}, "1.7889707 -1.6947064 0.012 0.02"},
    };
    // The header still declares 2 x 2 nodes while eight nodes are put in place. asciiText writes
    // all eight.
    LoadedFile f = loadOk(kFixedColumns);
    f.nodes[0].clear();
    std::string expected;
    for (const auto& [node, line] : rows) {
        f.nodes[0].push_back(node);
        expected += line + "\n";
    }
    const std::string text = asciiText(f);
    // The node text starts on the line after the GS_COUNT line.
    const size_t start = text.find('\n', text.find("GS_COUNT")) + 1;
    EXPECT_EQ(text.substr(start), expected + "END\n");
}

// A grid large enough that its nodes are formatted in parts at the same time: the file holds the
// same text as the one-part formatting, part boundaries and the repeated-value texts included.
TEST(AsciiWriter, AFileOfManyNodesHoldsTheSameTextAsOneFormattingPass)
{
    LoadedFile f = loadOk(kFixedColumns);
    // 301 x 401 = 120,701 nodes.
    const int32_t rows = 301, cols = 401; // 120,701 nodes: several parts of one chunk and a second chunk
    SubGrid& g = f.file.grids[0];
    g.rows = rows;
    g.cols = cols;
    g.gsCount = rows * cols;
    // The north and west limits are set so that the limits span exactly rows - 1 and cols - 1
    // increments: 300 x 3600 and 400 x 3600 seconds.
    g.nLat = g.sLat + (rows - 1) * g.latInc;
    g.wLong = g.eLong + (cols - 1) * g.longInc;
    f.nodes[0].resize(size_t(g.gsCount));
    // Dividing i by k + 1 first makes column k repeat each value over k + 1 nodes in a row. The
    // multiply and remainder scatter the values over 0 to about 100, and column 1 is moved down by
    // 50.
    for (size_t i = 0; i < f.nodes[0].size(); ++i)
        for (int k = 0; k < 4; ++k) // runs of repeated values across the part boundaries
            f.nodes[0][i].v[k] = float((i / (k + 1) * 2654435761u) % 100003) / 997.0f - (k == 1 ? 50.0f : 0.0f);
    pravixtest::TempDir dir;
    const std::string path = dir / "many.gsa";
    MemoryNodeProvider provider(f.nodes);
    Error error;
    ASSERT_TRUE(writeAscii(path, f.file, provider, error)) << errorText(error, Language::English);
    // Reading in binary mode keeps every byte, line ends included.
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string expected = asciiText(f);
    // The sizes are checked first because std::mismatch on the next line reads expected only as
    // far as written runs, so both strings must have the same length.
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "first difference at byte "
                                     << std::mismatch(written.begin(), written.end(), expected.begin()).first -
                                            written.begin();
}

TEST(AsciiReader, RefusesBrokenFilesWithTheirError)
{
    const std::string good = kFreeForm;
    // The helper changes the first occurrence of from in the free-form text. The text must contain
    // from, because otherwise std::string::replace gets npos and throws.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    struct Case {
        const char* what;
        std::string text;
        Code code;
    };
    // Each case breaks one thing in an otherwise good file. The binary case gives its length, 24,
    // because the string holds NUL bytes. Swapping MAJOR_F for MINOR_F leaves MINOR_F twice.
    // GS_COUNT 3 differs from the 2 x 2 = 4 nodes the limits give. Removing the last node line
    // leaves three nodes before END.
    const std::vector<Case> cases = {
        {"empty", "", Code::AsciiMissing},
        {"binary file", std::string("NUM_OREC\x0b\0\0\0\0\0\0\0NUM_SREC", 24), Code::AsciiIsBinary},
        {"wrong key", replace("SYSTEM_T", "SYSTEM_X"), Code::AsciiKey},
        {"records out of order", replace("MAJOR_F ", "MINOR_F "), Code::AsciiKey},
        {"number not a number", replace("6378137.0", "6378137.0x"), Code::AsciiValue},
        {"integer with decimals", replace("GS_COUNT 4", "GS_COUNT 4.5"), Code::AsciiValue},
        {"node line of three numbers", replace("16 54", "16 54 1"), Code::AsciiNode},
        {"node line of five numbers", replace("16 54", "16 54 1 2 3"), Code::AsciiNode},
        {"node line with text", replace("16 54", "16 abc"), Code::AsciiNode},
        {"too few nodes", replace("1.5 -2,5e-1 0 0\nEND", "END"), Code::AsciiNode},
        {"file ends inside the nodes", good.substr(0, good.find("16 54")), Code::AsciiNodesMissing},
        {"text after END", good + "MORE\n", Code::AsciiTrailing},
        {"GS_COUNT not rows x columns", replace("GS_COUNT 4", "GS_COUNT 3"), Code::GridCount},
        {"unterminated quote", replace("RS_MNE\nSYSTEM_T", "\"RS_MNE\nSYSTEM_T"), Code::AsciiString},
        {"NUM_FILE 0", replace("NUM_FILE 1", "NUM_FILE 0"), Code::BinaryNumFile},
        {"zero increment", replace("LAT_INC  165.0", "LAT_INC  0.0"), Code::GridIncrement},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedFile loaded;
        Error error;
        // A refused file must name the error case it hit, not just fail.
        EXPECT_FALSE(loadAsciiMemory(c.text, loaded, error));
        EXPECT_EQ(error.code, c.code) << errorText(error, Language::English);
    }
}

TEST(AsciiReader, ToleratesMissingEndAndCutsLongValues)
{
    // A byte order mark in front and a DOS end-of-file mark behind change nothing.
    LoadedFile marked = loadOk(std::string("\xEF\xBB\xBF") + kFreeForm + "\x1a");
    EXPECT_EQ(binaryBytes(marked), binaryBytes(loadOk(kFreeForm)));

    std::string text = kFreeForm;
    // The first "END" in the free-form text is the END line itself, so this cuts it and everything
    // after it.
    text.erase(text.find("END"));
    // The six characters "RS_MNE" replaced here are the SYSTEM_F value, the ones just before
    // "\nSYSTEM_T". The new value is fifteen characters long, and the reader keeps only its first
    // eight.
    text.replace(text.find("RS_MNE\nSYSTEM_T"), 6, "RS_MNE_TOO_LONG");
    LoadedFile f = loadOk(text);
    EXPECT_EQ(f.file.overview.systemF, "RS_MNE_T");
    // The two fixUps recorded are the missing END and the cut value.
    EXPECT_EQ(f.file.fixUps.size(), 2u);
}

// Lines that cross the reader's block boundaries, and a line longer than any block, read the same.
TEST(AsciiReader, BlockBoundariesDoNotMatter)
{
    pravixtest::TempDir dir;
    std::string path = dir / "long.gsa";
    std::string text = kFixedColumns;
    // A 3000-character comment line is put in, longer than every block size tried except the last.
    text.insert(text.find("GS_COUNT"), "# " + std::string(3000, 'x') + "\r\n");
    pravixtest::writeBytes(path, text);
    LoadedFile expected = loadOk(text);
    // The block sizes run from two bytes up to 4 MiB, which holds the whole file.
    for (size_t block : {size_t(2), size_t(7), size_t(64), size_t(1) << 22}) {
        SCOPED_TRACE(block);
        // The sink may receive the nodes in several calls, so it appends them all in order.
        struct Collect final : AsciiSink {
            std::vector<Node> all;
            bool nodes(const GridFile&, size_t, const Node* n, size_t count, Error&) override
            {
                all.insert(all.end(), n, n + count);
                return true;
            }
        } sink;
        GridFile file;
        Error error;
        ASSERT_TRUE(readAscii(path, file, sink, error, block)) << errorText(error, Language::English);
        ASSERT_EQ(sink.all.size(), expected.nodes[0].size());
        // memcmp compares the nodes bit for bit, so NaNs and signed zeros must match exactly.
        EXPECT_EQ(0, std::memcmp(sink.all.data(), expected.nodes[0].data(), sink.all.size() * sizeof(Node)));
        EXPECT_EQ(binaryOverviewBytes(file, 1), binaryOverviewBytes(expected.file, 1));
    }
    // A line over 1 MB is refused.
    text.insert(0, "# " + std::string(size_t(1) << 20, 'y') + "\n");
    pravixtest::writeBytes(path, text);
    GridFile file;
    Error error;
    AsciiSink none;
    // The line is refused even though the blocks are only 64 bytes each.
    EXPECT_FALSE(readAscii(path, file, none, error, 64));
    EXPECT_EQ(error.code, Code::AsciiLongLine);
}
