// Helpers of the engine tests: paths, temporary folders, file bytes and a builder of crafted
// binary NTv2 files (byte order, pads, keys and END form chosen by the test).
#ifndef PRAVIX_TEST_UTIL_H
#define PRAVIX_TEST_UTIL_H

#include "ntv2.h"
#include "pravix.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pravixtest {

namespace fs = std::filesystem;

// Real grid files under MVK_TESTDATA_DIR. Tests that use them first check haveTestData.
inline std::string testData(const std::string& name)
{
    return std::string(MVK_TESTDATA_DIR) + "/" + name;
}
// The small committed sample grids kept in the source tree.
inline std::string sample(const std::string& name)
{
    return std::string(MVK_SOURCE_DIR) + "/resources/samples/" + name;
}
// The text of the C interface's last error ("" when there is none).
inline std::string lastError()
{
    const char* text = nullptr;
    geterrorcode(&text);
    // A null text is returned as the empty string.
    return text ? text : "";
}
inline bool haveTestData()
{
    return fs::exists(testData("ntf_r93.gsb"));
}

inline std::string readBytes(const std::string& path)
{
    // The whole file comes back as raw bytes. A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
inline void writeBytes(const std::string& path, const std::string& data)
{
    // Replaces any existing content. Nothing is reported if the write fails.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
}

// A fresh folder per test, removed at the end.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "pravix-test-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX in place, so it needs a writable, null-terminated copy of
        // the pattern.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        _path = ::mkdtemp(name.data());
    }
    ~TempDir()
    {
        // This overload reports through ec instead of throwing, which keeps the destructor from
        // throwing.
        std::error_code ec;
        fs::remove_all(_path, ec);
    }
    std::string operator/(const std::string& name) const { return (_path / name).string(); }
    const fs::path& path() const { return _path; }
    size_t fileCount() const
    {
        // Counts the direct entries of the folder, subfolders included, without going into them.
        return size_t(std::distance(fs::directory_iterator(_path), fs::directory_iterator()));
    }

private:
    fs::path _path;
};

// Crafted binary files.
struct CraftGrid {
    std::string name = "GRID";
    std::string parent = "NONE";
    // Values are in arc-seconds with east longitude negative. By default the grid spans 0–2 N and
    // 0–3 E with a 1° mesh, which gives 3 × 4 = 12 nodes.
    double sLat = 0, nLat = 2 * 3600, eLong = -3 * 3600, wLong = 0, latInc = 3600, longInc = 3600;
    int32_t gsCount = -1; // -1: rows x cols
    std::vector<pravix::Node> nodes; // empty: generated
};

struct Craft {
    bool bigEndian = false;
    // With pads on, each integer record gets four zero bytes, so it takes 16 bytes like the other
    // records.
    bool pads = true;
    std::string gsType = "SECONDS";
    std::string keyF = "SYSTEM_F", keyT = "SYSTEM_T";
    // The default 11 matches the records written: 11 in the overview, and 10 plus GS_COUNT for
    // each grid.
    int32_t numOrec = 11, numSrec = 11;
    int32_t numFile = -1; // -1: number of grids
    // This is appended after the last grid; a test may replace it to try other END forms.
    std::string end = std::string("END     ") + std::string(8, '\0');
    std::vector<CraftGrid> grids{CraftGrid()};

    std::string bytes() const
    {
        std::string out;
        auto raw = [&](const void* p, size_t n) {
            const char* c = static_cast<const char*>(p);
            // With bigEndian set, each number's bytes are written in reverse order.
            if (bigEndian)
                for (size_t i = n; i-- > 0;)
                    out += c[i];
            else
                out.append(c, n);
        };
        // Keys and string values are cut or padded with blanks to exactly 8 characters, so "" is
        // written as 8 blanks.
        auto key = [&](const std::string& k) { out += (k + "        ").substr(0, 8); };
        auto i32 = [&](const std::string& k, int32_t v) {
            key(k);
            raw(&v, 4);
            if (pads)
                out.append(4, '\0');
        };
        auto str = [&](const std::string& k, const std::string& v) {
            key(k);
            out += (v + "        ").substr(0, 8);
        };
        auto dbl = [&](const std::string& k, double v) {
            key(k);
            raw(&v, 8);
        };
        i32("NUM_OREC", numOrec);
        i32("NUM_SREC", numSrec);
        i32("NUM_FILE", numFile < 0 ? int32_t(grids.size()) : numFile);
        str("GS_TYPE", gsType);
        str("VERSION", "TEST");
        str(keyF, "FROM");
        str(keyT, "TO");
        dbl("MAJOR_F", 6378137.0);
        dbl("MINOR_F", 6356752.314);
        dbl("MAJOR_T", 6378137.0);
        dbl("MINOR_T", 6356752.314);
        for (const CraftGrid& g : grids) {
            str("SUB_NAME", g.name);
            str("PARENT", g.parent);
            str("CREATED", "20260101");
            str("UPDATED", "");
            dbl("S_LAT", g.sLat);
            dbl("N_LAT", g.nLat);
            dbl("E_LONG", g.eLong);
            dbl("W_LONG", g.wLong);
            dbl("LAT_INC", g.latInc);
            dbl("LONG_INC", g.longInc);
            // A hostile grid may carry a zero increment: its node count is then given explicitly.
            auto nodes = [](double span, double inc) { return inc > 0 ? int(span / inc + 0.5) + 1 : 1; };
            int count = g.gsCount < 0 ? nodes(g.nLat - g.sLat, g.latInc) * nodes(g.wLong - g.eLong, g.longInc)
                                      : g.gsCount;
            i32("GS_COUNT", count);
            for (int k = 0; k < count; ++k) {
                // Nodes not given by the test are generated from k; e.g. k = 3 gives {3, −1.5,
                // 0.5, 0.25}.
                pravix::Node n = k < int(g.nodes.size()) ? g.nodes[size_t(k)]
                                                         : pravix::Node{{float(k), float(-k) / 2, 0.5f, 0.25f}};
                for (float v : n.v)
                    raw(&v, 4);
            }
        }
        return out + end;
    }
};

} // namespace pravixtest

#endif
