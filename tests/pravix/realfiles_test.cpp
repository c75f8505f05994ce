// Every real NTv2 file of the test data through the C interface: headers, conversions both ways,
// and the independent readers of GDAL (sub-grid extents) and PROJ (shifted points) where installed.
#include "ntv2_io.h"
#include "pravix.h"
#include "pravix_test_util.h"
#include "tests/common/require.h"
#include "tests/common/shellWord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>

using namespace pravix;
using namespace pravixtest;

namespace {

// Collects the names of the binary grid files (".gsb" or ".GSB") in the test data folder, or none
// when that folder is absent; the names are sorted because directory iteration order is
// unspecified, which keeps the order of files, jobs and trace messages the same from run to run.
std::vector<std::string> binaryTestFiles()
{
    std::vector<std::string> names;
    if (!haveTestData())
        return names;
    for (const auto& entry : fs::directory_iterator(testData("")))
        if (std::string ext = entry.path().extension().string(); ext == ".gsb" || ext == ".GSB")
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses EXPECT rather than ASSERT because an ASSERT cannot stop a function that returns a value; a
// failed load records the failure and hands back a default LoadedFile, so the caller's later
// checks also fail.
LoadedFile loadOrFail(const std::string& path, FileKind kind)
{
    LoadedFile loaded;
    Error error;
    EXPECT_TRUE(loadFile(path, kind, true, loaded, error)) << path << ": " << errorText(error, Language::English);
    return loaded;
}

// Same header values and the same node bits.
void expectSameContent(const LoadedFile& a, const LoadedFile& b)
{
    // Both files are indexed by the same i below, so a different sub-grid count ends this helper
    // here; an ASSERT in a void helper returns from the helper only, not from the calling test.
    ASSERT_EQ(a.file.grids.size(), b.file.grids.size());
    // Compares the overview records in their encoded binary form, so every header field counts,
    // including any the loaded structure does not expose as a value.
    EXPECT_EQ(binaryOverviewBytes(a.file, 1), binaryOverviewBytes(b.file, 1));
    for (size_t i = 0; i < a.file.grids.size(); ++i) {
        SubGrid ga = a.file.grids[i], gb = b.file.grids[i];
        // Each sub-grid header is compared encoded as well, so names, limits, increments and
        // counts must all match.
        EXPECT_EQ(binaryGridBytes(ga), binaryGridBytes(gb)) << "sub-grid " << i + 1;
        ASSERT_EQ(a.nodes[i].size(), b.nodes[i].size());
        // The nodes are compared bit for bit with memcmp, which is stricter than comparing the
        // values: any difference in the bits of a stored shift counts as a change.
        EXPECT_EQ(0, std::memcmp(a.nodes[i].data(), b.nodes[i].data(), a.nodes[i].size() * sizeof(Node)))
            << "nodes of sub-grid " << i + 1;
    }
}

// Runs a shell command and returns all it wrote to standard output; if the pipe cannot be opened
// the result is empty, so the caller's search for expected text fails on that empty output.
std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buf[4096];
    size_t n;
    // Reads in 4 KiB blocks until fread returns 0, at end of output or on a read error.
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    ::pclose(pipe);
    return out;
}

class RealFiles : public ::testing::Test {
protected:
    // Every test in this suite needs the real data, and the library is initialised and given its
    // language before any of its C calls.
    void SetUp() override
    {
        MVK_REQUIRE(haveTestData(), "the NTv2 test data in " MVK_TESTDATA_DIR);
        setdllinit();
        setlanguage(2);
    }
};

} // namespace

TEST_F(RealFiles, HeadersOfEveryFileReadAsTheirKindOnly)
{
    const char* text = nullptr;
    std::vector<std::string> files = binaryTestFiles();
    // At least fifteen files are expected, so a missing or partly copied data folder fails here
    // instead of passing over a handful of files.
    ASSERT_GE(files.size(), 15u);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        std::string path = testData(name);
        // The second argument selects the file kind: 0 reads the file as binary, 1 as ASCII.
        ASSERT_NE(getntvheader(path.c_str(), 0, &text), 0) << lastError();
        EXPECT_NE(std::string(text).find("NUM_FILE"), std::string::npos);
        EXPECT_EQ(getntvheader(path.c_str(), 1, &text), 0); // a binary file is not ASCII
        uint16_t count = 0;
        ASSERT_NE(getntvgridcount(path.c_str(), 0, &count), 0);
        // Index 0 returns the headers of all sub-grids together; indices 1 to count return one
        // each, which is why the last one must occur within the whole text.
        ASSERT_NE(getntvgridheader(path.c_str(), 0, 0, &text), 0);
        std::string all = text;
        ASSERT_NE(getntvgridheader(path.c_str(), 0, count, &text), 0);
        EXPECT_NE(all.find(text), std::string::npos); // the last one is part of all
        // One past the last sub-grid number is refused.
        EXPECT_EQ(getntvgridheader(path.c_str(), 0, uint16_t(count + 1), &text), 0);
        double low = 0, high = 0;
        EXPECT_NE(getntvminmaxshift(path.c_str(), 0, 0, &low, &high), 0) << lastError();
        EXPECT_LE(low, high);
    }
    // The two ASCII files that come with a binary twin of the same name in the test data.
    for (const char* name : {"5458", "5458_with_subgrid"}) {
        SCOPED_TRACE(name);
        std::string path = testData(std::string(name) + ".gsa"), twin = testData(std::string(name) + ".gsb");
        EXPECT_NE(getntvheader(path.c_str(), 1, &text), 0) << lastError();
        EXPECT_EQ(getntvheader(path.c_str(), 0, &text), 0);
        // The ASCII file answers the sub-grid queries as its binary twin does.
        uint16_t count = 0, twinCount = 0;
        ASSERT_NE(getntvgridcount(path.c_str(), 1, &count), 0) << lastError();
        ASSERT_NE(getntvgridcount(twin.c_str(), 0, &twinCount), 0) << lastError();
        ASSERT_EQ(count, twinCount);
        EXPECT_NE(getntvgridheader(path.c_str(), 1, count, &text), 0) << lastError();
        // The grid array gives six doubles per sub-grid, so room for count rows is made before the
        // call.
        std::vector<double> rows(size_t(count) * 6), twinRows(size_t(count) * 6);
        double extent[4], twinExtent[4];
        uint16_t found = 0;
        ASSERT_NE(getntvgridarray(path.c_str(), 1, 0, rows.data(), extent, 0, count, &found), 0) << lastError();
        EXPECT_EQ(found, count);
        ASSERT_NE(getntvgridarray(twin.c_str(), 0, 0, twinRows.data(), twinExtent, 0, count, &found), 0);
        // Exact vector equality: parsing the ASCII text must yield the very same doubles the
        // binary twin stores, not merely close ones.
        EXPECT_EQ(rows, twinRows);
        EXPECT_EQ(std::vector<double>(extent, extent + 4), std::vector<double>(twinExtent, twinExtent + 4));
        double low = 0, high = 0, twinLow = 0, twinHigh = 0;
        ASSERT_NE(getntvminmaxshift(path.c_str(), 1, 0, &low, &high), 0) << lastError();
        ASSERT_NE(getntvminmaxshift(twin.c_str(), 0, 0, &twinLow, &twinHigh), 0);
        EXPECT_EQ(low, twinLow);
        EXPECT_EQ(high, twinHigh);
    }
}

// bin -> ASCII -> bin keeps every header value and node; canonical files come back byte for byte.
TEST_F(RealFiles, ConversionsRoundTrip)
{
    TempDir dir;
    std::vector<std::string> canonical;
    for (const std::string& name : binaryTestFiles()) {
        SCOPED_TRACE(name);
        // Each file gets its own pair of temporary outputs, named after the source.
        std::string source = testData(name), gsa = dir / (name + ".gsa"), gsb = dir / (name + ".gsb");
        ASSERT_NE(convntvbin2ascii(source.c_str(), gsa.c_str()), 0) << lastError();
        ASSERT_NE(convntvascii2bin(gsa.c_str(), gsb.c_str()), 0) << lastError();
        LoadedFile original = loadOrFail(source, FileKind::Binary);
        LoadedFile back = loadOrFail(gsb, FileKind::Binary);
        expectSameContent(original, back);
        std::string written = readBytes(gsb);
        // The written binary must equal the library's own encoding of the loaded original, so the
        // output is fixed by the loaded content alone.
        EXPECT_EQ(written, binaryBytes(original));
        // A source counts as canonical when it already is, byte for byte, what the library writes
        // for it.
        if (readBytes(source) == written)
            canonical.push_back(name);
        // The ASCII written by the library comes back unchanged through binary.
        std::string gsa2 = dir / (name + ".2.gsa");
        // Converting the round-tripped binary back to ASCII must repeat the first ASCII text
        // exactly, so the ASCII written is fixed by the content.
        ASSERT_NE(convntvbin2ascii(gsb.c_str(), gsa2.c_str()), 0) << lastError();
        EXPECT_EQ(readBytes(gsa2), readBytes(gsa));
    }
    // These four must be among the canonical files, so the byte-for-byte claim is checked on at
    // least four known files whatever the rest do.
    for (const char* name : {"ntf_r93.gsb", "BETA2007.gsb", "ntv2_0_downsampled.gsb", "test_hgrid_little_endian.gsb"})
        EXPECT_NE(std::find(canonical.begin(), canonical.end(), name), canonical.end()) << name;
    // Rust Geodesy's integer ASCII files decode to their binary twins.
    for (const char* name : {"5458", "5458_with_subgrid"}) {
        // The ASCII twin is converted directly here, without going through binary first.
        std::string gsb = dir / (std::string(name) + ".from-ascii.gsb");
        ASSERT_NE(convntvascii2bin(testData(std::string(name) + ".gsa").c_str(), gsb.c_str()), 0) << lastError();
        expectSameContent(loadOrFail(testData(std::string(name) + ".gsb"), FileKind::Binary),
                          loadOrFail(gsb, FileKind::Binary));
    }
}

// PROJ's results at points in each file (forward and inverse).
TEST_F(RealFiles, TransformationAgreesWithProjResults)
{
    // Each row holds the grid file, a point, PROJ's forward result and its inverse result;
    // "outside" in place of a result means PROJ gave none.
    std::ifstream in(testData("expected_proj911_hgridshift.tsv"));
    ASSERT_TRUE(in.good());
    std::string line, loaded;
    int checked = 0;
    setntvpolyvalid(0);
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::string file, fwdLon, fwdLat, invLon, invLat;
        double lon, lat;
        s >> file >> lon >> lat >> fwdLon >> fwdLat >> invLon >> invLat;
        SCOPED_TRACE(line);
        // The grid file is loaded again only when the file column changes, so consecutive rows of
        // one file share one load.
        if (file != loaded) {
            ASSERT_NE(setntvbinaryfile(testData(file).c_str()), 0) << lastError();
            loaded = file;
        }
        double x = 0, y = 0;
        // The pair 208 to 209 is used as the forward direction and 209 to 208 as the inverse,
        // matching the order of the result columns.
        int32_t ok = coordtrans4(lon, lat, 6, 208, &x, &y, 6, 209, 0);
        if (fwdLon == "outside") {
            EXPECT_EQ(ok, 0);
        } else {
            ASSERT_NE(ok, 0);
            // PROJ keeps the shifts as float32 radians: a relative error of about 6e-8 of the shift.
            double shift = std::hypot(std::stod(fwdLon) - lon, std::stod(fwdLat) - lat);
            // The tolerance grows with the shift: a shift of 0.001 gives 1e-9 + 6e-11, about
            // 1.06e-9, while a shift of 1 gives about 6.1e-8.
            double tolerance = 1e-9 + 6e-8 * shift;
            EXPECT_NEAR(x, std::stod(fwdLon), tolerance);
            EXPECT_NEAR(y, std::stod(fwdLat), tolerance);
            ++checked;
        }
        ok = coordtrans4(lon, lat, 6, 209, &x, &y, 6, 208, 0);
        if (invLon == "outside") {
            EXPECT_EQ(ok, 0);
        } else if (ok) {
            double shift = std::hypot(std::stod(invLon) - lon, std::stod(invLat) - lat);
            EXPECT_NEAR(x, std::stod(invLon), 1e-9 + 6e-8 * shift);
            EXPECT_NEAR(y, std::stod(invLat), 1e-9 + 6e-8 * shift);
            double fx, fy; // and the inverse is a true pre-image
            // The engine is checked against itself, so 1e-10 is far tighter than the tolerance
            // against PROJ: the forward image of our inverse must return to the input point.
            ASSERT_NE(coordtrans4(x, y, 6, 208, &fx, &fy, 6, 209, 0), 0);
            EXPECT_NEAR(fx, lon, 1e-10);
            EXPECT_NEAR(fy, lat, 1e-10);
        } else {
            // We refuse only when the pre-image lies outside the grids, where PROJ's answer is an
            // extrapolation whose forward image is not the point.
            double fx, fy;
            // The refusal is accepted only if PROJ's inverse point itself has no forward image
            // with our engine.
            EXPECT_EQ(coordtrans4(std::stod(invLon), std::stod(invLat), 6, 208, &fx, &fy, 6, 209, 0), 0);
        }
    }
    setntvbinaryfile("");
    // At least forty forward comparisons must have run, so a table made almost entirely of
    // "outside" rows cannot pass.
    EXPECT_GE(checked, 40);
}

// GDAL reads every binary file we write, with the sub-grid extents our engine reports.
TEST_F(RealFiles, GdalReadsOurFilesWithTheSameExtents)
{
    MVK_REQUIRE(!std::string(MVK_GDALINFO_EXE).empty(), "gdalinfo (gdal-bin)");
    TempDir dir;
    // A gdalinfo job: a label for the trace, the name handed to gdalinfo, and the sub-grid's
    // south, north, east and west limits.
    struct Job {
        std::string what, target;
        std::vector<double> limits;
    };
    std::vector<Job> jobs;
    for (const std::string& name : binaryTestFiles()) {
        SCOPED_TRACE(name);
        // The intermediate ASCII file is reused and overwritten for every source file; only the
        // binary result is kept for the jobs.
        std::string gsa = dir / "x.gsa", gsb = dir / (name + ".gsb");
        ASSERT_NE(convntvbin2ascii(testData(name).c_str(), gsa.c_str()), 0);
        ASSERT_NE(convntvascii2bin(gsa.c_str(), gsb.c_str()), 0);
        uint16_t count = 0;
        ASSERT_NE(getntvgridcount(gsb.c_str(), 0, &count), 0);
        std::vector<double> records(size_t(count) * 6);
        double extent[4];
        uint16_t found = 0;
        ASSERT_NE(getntvgridarray(gsb.c_str(), 0, 0, records.data(), extent, 0, count, &found), 0);
        ASSERT_EQ(found, count);
        // Files with up to three sub-grids are checked in full; longer ones only at their first
        // and last sub-grid, which bounds the number of gdalinfo runs.
        for (uint16_t k = 0; k < count; ++k)
            if (count <= 3 || k == 0 || k == count - 1) // first and last of a long list
                jobs.push_back({name + " sub-grid " + std::to_string(k + 1),
                            count == 1 ? gsb : "NTv2:" + std::to_string(k) + ":" + gsb,
                            std::vector<double>(&records[size_t(k) * 6], &records[size_t(k) * 6] + 4)});
    }
    // gdalinfo starts slowly: four at a time.
    for (size_t first = 0; first < jobs.size(); first += 4) {
        std::vector<std::future<std::string>> batch;
        for (size_t i = first; i < std::min(jobs.size(), first + 4); ++i)
            batch.push_back(std::async(std::launch::async, [target = jobs[i].target] {
                // Standard error goes into the captured text, so a gdalinfo error message shows up
                // in the failure message when the parsing below fails.
                return run(shellWord(MVK_GDALINFO_EXE) + " " + shellWord(target) + " 2>&1");
            }));
        for (size_t i = first; i < std::min(jobs.size(), first + 4); ++i) {
            const Job& job = jobs[i];
            SCOPED_TRACE(job.what);
            // get blocks until that command has ended; the futures are taken in the same order
            // they were started.
            std::string info = batch[i - first].get();
            double ox, oy, px, py;
            int cols, rows;
            size_t o = info.find("Origin = ("), p = info.find("Pixel Size = ("), z = info.find("Size is ");
            ASSERT_TRUE(o != std::string::npos && p != std::string::npos && z != std::string::npos) << info;
            ASSERT_EQ(std::sscanf(info.c_str() + o, "Origin = (%lf,%lf)", &ox, &oy), 2);
            ASSERT_EQ(std::sscanf(info.c_str() + p, "Pixel Size = (%lf,%lf)", &px, &py), 2);
            ASSERT_EQ(std::sscanf(info.c_str() + z, "Size is %d, %d", &cols, &rows), 2);
            const std::vector<double>& r = job.limits; // south, north, east, west
            // GDAL gives the origin at the corner of the first pixel, while the NTv2 limits name
            // node centres, so half a pixel is added; with origin -10.25 and pixel 0.5 the west
            // node is at -10.0, and the negative vertical pixel size moves north down to its node.
            double west = ox + px / 2, north = oy + py / 2;
            EXPECT_NEAR(west, r[3], 1e-9);
            EXPECT_NEAR(north, r[1], 1e-9);
            // The last column's node is cols - 1 pixels east of the first, which must be the east
            // limit; with the negative py the last row's node is the south limit.
            EXPECT_NEAR(west + (cols - 1) * px, r[2], 1e-9);
            EXPECT_NEAR(north + (rows - 1) * py, r[0], 1e-9);
        }
    }
}

// PROJ's cct shifts many points through the files we write (same values as the originals, see
// ConversionsRoundTrip); our transformation agrees.
TEST_F(RealFiles, CctAgreesAtManyPoints)
{
    MVK_REQUIRE(!std::string(MVK_CCT_EXE).empty(), "cct (proj-bin)");
    TempDir dir;
    setntvpolyvalid(0);
    struct Job {
        std::string name, grids, input;
        std::vector<std::pair<double, double>> points;
    };
    std::vector<Job> jobs;
    for (const std::string& name : binaryTestFiles()) {
        SCOPED_TRACE(name);
        std::string gsa = dir / "x.gsa", ours = dir / (name + ".gsb");
        ASSERT_NE(convntvbin2ascii(testData(name).c_str(), gsa.c_str()), 0);
        ASSERT_NE(convntvascii2bin(gsa.c_str(), ours.c_str()), 0);
        uint16_t count = 0;
        ASSERT_NE(getntvgridcount(ours.c_str(), 0, &count), 0);
        std::vector<double> records(size_t(count) * 6);
        double extent[4];
        uint16_t found = 0;
        ASSERT_NE(getntvgridarray(ours.c_str(), 0, 0, records.data(), extent, 0, count, &found), 0);
        // 6 x 6 points in each sub-grid, off the node lines.
        Job job{name, ours, dir / (name + ".points"), {}};
        for (uint16_t k = 0; k < count; ++k) {
            const double* r = &records[size_t(k) * 6];
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j)
                    job.points.push_back({r[3] + (r[2] - r[3]) * (j + 0.37) / 6.0, r[0] + (r[1] - r[0]) * (i + 0.61) / 6.0});
        }
        std::ofstream out(job.input);
        // 17 significant digits make every double read back exactly, so cct and our engine get
        // identical inputs.
        out.precision(17);
        for (auto [x, y] : job.points)
            out << x << ' ' << y << " 0 0\n";
        jobs.push_back(std::move(job));
    }
    // cct starts slowly: four at a time.
    for (size_t first = 0; first < jobs.size(); first += 4) {
        std::vector<std::future<std::string>> batch;
        for (size_t i = first; i < std::min(jobs.size(), first + 4); ++i)
            batch.push_back(std::async(std::launch::async, [&job = jobs[i]] {
                // PROJ reads "+grids=" as a list split at commas: named from the grid's folder.
                const std::filesystem::path grids(job.grids);
                // The command changes into the grid's folder and names only the file, so no comma
                // in the folder path can split PROJ's grid list; standard error is discarded so
                // only cct's point output is read.
                return run("cd " + shellWord(grids.parent_path().string()) + " && " + shellWord(MVK_CCT_EXE) +
                           " -d 12 +proj=hgridshift +grids=" + shellWord(grids.filename().string()) + " < " +
                           shellWord(job.input) + " 2>/dev/null");
            }));
        for (size_t i = first; i < std::min(jobs.size(), first + 4); ++i) {
            const Job& job = jobs[i];
            SCOPED_TRACE(job.name);
            // Our grid is loaded in the main thread, after cct's output for this job has arrived.
            ASSERT_NE(setntvbinaryfile(job.grids.c_str()), 0);
            std::istringstream lines(batch[i - first].get());
            size_t k = 0;
            int compared = 0;
            std::string text;
            // Output lines are matched to the input points in order, skipping blank and comment
            // lines, and k counts the points used so far.
            while (std::getline(lines, text) && k < job.points.size()) {
                if (text.empty() || text[0] == '#')
                    continue;
                double px, py;
                // A line that does not parse, an infinite value or a longitude beyond 1000 counts
                // as PROJ giving no result for that point.
                bool projOk = std::sscanf(text.c_str(), "%lf %lf", &px, &py) == 2 && std::isfinite(px) &&
                              std::fabs(px) < 1000;
                auto [x, y] = job.points[k++];
                double ox, oy;
                bool oursOk = coordtrans4(x, y, 6, 208, &ox, &oy, 6, 209, 0) != 0;
                // Both must agree on whether a point is covered before their values are compared.
                EXPECT_EQ(oursOk, projOk) << x << " " << y;
                if (!oursOk || !projOk)
                    continue;
                double shift = std::hypot(px - x, py - y);
                EXPECT_NEAR(ox, px, 1e-9 + 6e-8 * shift) << x << " " << y;
                EXPECT_NEAR(oy, py, 1e-9 + 6e-8 * shift) << x << " " << y;
                ++compared;
            }
            // Every input point must have received an output line.
            EXPECT_EQ(k, job.points.size());
            // With the integer division, a file with one sub-grid of 36 points needs more than 32
            // comparisons, that is at least 33.
            EXPECT_GT(compared, int(job.points.size()) * 9 / 10);
        }
    }
    setntvbinaryfile("");
}

// The operations on every real file: the sub-grid table, an area cut around the middle of the
// first grid (the cut shifts points as the whole file does), every sub-grid exported on its own
// with its nodes unchanged, and a sub-grid imported into a file (or refused, leaving it intact).
TEST_F(RealFiles, AreaExportAndImportOnEveryFile)
{
    TempDir dir;
    setntvpolyvalid(0);
    int imported = 0, refused = 0;
    for (const std::string& name : binaryTestFiles()) {
        SCOPED_TRACE(name);
        const std::string path = testData(name);
        const LoadedFile original = loadOrFail(path, FileKind::Binary);
        const size_t grids = original.file.grids.size();
        ASSERT_GE(grids, 1u);

        // The sub-grid table: one row per sub-grid in file order, the union as extent.
        uint16_t count = 0;
        ASSERT_NE(getntvgridcount(path.c_str(), 0, &count), 0) << lastError();
        // The count from the C interface must equal the number of sub-grids the loader found.
        ASSERT_EQ(count, grids);
        std::vector<double> records(size_t(count) * 6);
        double extent[4];
        uint16_t found = 0;
        ASSERT_NE(getntvgridarray(path.c_str(), 0, 0, records.data(), extent, 0, count, &found), 0) << lastError();
        ASSERT_EQ(found, count);
        double limits[4];
        // The south and north limits of the first sub-grid, as the loader gives them, must agree
        // with the first row of the table.
        original.file.limitsDegrees(0, limits); // south, north, east, west
        EXPECT_NEAR(records[0], limits[0], 1e-9);
        EXPECT_NEAR(records[1], limits[1], 1e-9);

        // Area: the middle half of the first sub-grid.
        const double s = limits[0], n = limits[1], e = limits[2], w = limits[3];
        // With south 40 and north 44 the cut runs from 41 to 43; the same applies to east and
        // west.
        const double west = w + (e - w) / 4, east = e - (e - w) / 4, south = s + (n - s) / 4,
                     north = n - (n - s) / 4;
        const std::string cut = dir / "cut.gsb";
        ASSERT_NE(convntvbin2area(path.c_str(), cut.c_str(), west, east, south, north), 0) << lastError();
        const LoadedFile area = loadOrFail(cut, FileKind::Binary);
        ASSERT_GE(area.file.grids.size(), 1u);
        // The overview's NUM_FILE must match the sub-grids actually written to the cut.
        EXPECT_EQ(area.file.overview.numFile, int32_t(area.file.grids.size()));
        for (size_t k = 0; k < area.file.grids.size(); ++k) {
            double l[4];
            area.file.limitsDegrees(k, l);
            // Open-interval tests: every sub-grid kept in the cut must overlap the requested area,
            // not merely touch its edge.
            EXPECT_TRUE(l[0] < north && l[1] > south && l[3] < east && l[2] > west) << "sub-grid " << k + 1;
        }
        // A point slightly off the area's centre, shifted by 1.3 and 1.7 percent of its width and
        // height, is used for both files.
        const double x = (west + east) / 2 + (east - west) * 0.013, y = (south + north) / 2 + (north - south) * 0.017;
        double ox = 0, oy = 0, cx = 0, cy = 0;
        ASSERT_NE(setntvbinaryfile(path.c_str()), 0) << lastError();
        const bool wholeOk = coordtrans4(x, y, 6, 208, &ox, &oy, 6, 209, 0) != 0;
        ASSERT_NE(setntvbinaryfile(cut.c_str()), 0) << lastError();
        const bool cutOk = coordtrans4(x, y, 6, 208, &cx, &cy, 6, 209, 0) != 0;
        setntvbinaryfile("");
        EXPECT_TRUE(wholeOk);
        // The cut and the whole file must both shift the point and agree within 1e-9.
        EXPECT_EQ(cutOk, wholeOk);
        EXPECT_NEAR(cx, ox, 1e-9);
        EXPECT_NEAR(cy, oy, 1e-9);

        // Export: every sub-grid (the first 40) alone, PARENT NONE, the same extent and nodes.
        for (size_t k = 0; k < std::min<size_t>(grids, 40); ++k) {
            const std::string single = dir / "single.gsb";
            ASSERT_NE(convntvbin2gridexport(path.c_str(), single.c_str(), uint16_t(k + 1)), 0)
                << "sub-grid " << k + 1 << ": " << lastError();
            const LoadedFile one = loadOrFail(single, FileKind::Binary);
            ASSERT_EQ(one.file.grids.size(), 1u);
            // The parent field is eight characters wide, so NONE is padded with four blanks.
            EXPECT_EQ(one.file.grids[0].parent, "NONE    ");
            EXPECT_EQ(one.file.grids[0].name, original.file.grids[k].name);
            EXPECT_EQ(one.file.grids[0].rows, original.file.grids[k].rows);
            EXPECT_EQ(one.file.grids[0].cols, original.file.grids[k].cols);
            ASSERT_EQ(one.nodes[0].size(), original.nodes[k].size());
            EXPECT_EQ(0, std::memcmp(one.nodes[0].data(), original.nodes[k].data(), one.nodes[0].size() * sizeof(Node)))
                << "sub-grid " << k + 1;
        }

        // Import: the first child of sub-grid 1 (with a name of its own) into sub-grid 1 alone
        // becomes sub-grid 2; without one, sub-grid 1 into itself is refused and nothing changes.
        const std::string parent = dir / "parent.gsb";
        ASSERT_NE(convntvbin2gridexport(path.c_str(), parent.c_str(), 1), 0) << lastError();
        size_t child = 0;
        // The first sub-grid whose parent is the first sub-grid (parent index 0) and whose name
        // differs from it is chosen as the child.
        for (size_t k = 1; k < grids && child == 0; ++k)
            if (original.file.grids[k].parentIndex == 0 && original.file.grids[k].name != original.file.grids[0].name)
                child = k;
        // The parent file's bytes are kept so a refused import can be shown to leave it untouched.
        const std::string before = readBytes(parent);
        const std::string single = dir / "single.gsb";
        uint16_t number = 0;
        if (child != 0) {
            ASSERT_NE(convntvbin2gridexport(path.c_str(), single.c_str(), uint16_t(child + 1)), 0) << lastError();
            // The number of the new sub-grid comes back through number; it must be 2, following
            // the single sub-grid already in the file.
            ASSERT_NE(convntvbin2gridimport(single.c_str(), parent.c_str(), 1, &number, 1), 0) << lastError();
            EXPECT_EQ(number, 2);
            const LoadedFile two = loadOrFail(parent, FileKind::Binary);
            ASSERT_EQ(two.file.grids.size(), 2u);
            EXPECT_EQ(two.file.grids[1].parentIndex, 0);
            EXPECT_EQ(two.file.overview.numFile, 2);
            ASSERT_EQ(two.nodes[1].size(), original.nodes[child].size());
            EXPECT_EQ(0, std::memcmp(two.nodes[1].data(), original.nodes[child].data(), two.nodes[1].size() * sizeof(Node)));
            ++imported;
        } else {
            ASSERT_NE(convntvbin2gridexport(path.c_str(), single.c_str(), 1), 0) << lastError();
            // Importing sub-grid 1 into a file that already holds it is refused, with number left
            // at 0 and an error set.
            EXPECT_EQ(convntvbin2gridimport(single.c_str(), parent.c_str(), 1, &number, 1), 0);
            EXPECT_EQ(number, 0);
            EXPECT_FALSE(lastError().empty());
            EXPECT_EQ(readBytes(parent), before);
            ++refused;
        }
    }
    // Across the whole data set both paths must run at least once, so neither the import nor the
    // refusal goes unchecked.
    EXPECT_GT(imported, 0);
    EXPECT_GT(refused, 0);
}
