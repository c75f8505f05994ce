// C entry points of the geodetic library. Each function checks its arguments, calls the C++ core
// inside a guard (no exception leaves the library) and keeps the text of the last failure.
#include "pravix.h"

#include "ntv2.h"
#include "platform/targetfiles/language.h"

#include <cmath>
#include <new>

namespace {

using namespace pravix;

struct LibraryState {
    std::string errorText;
    std::string outText; // the out text of the latest call, valid until the next call
    bool eventLoop = false;
    pravix_event_hook hook = nullptr;
    void* hookContext = nullptr;
    std::unique_ptr<Transformer> transformer;
    bool polyValid = false;
};

LibraryState& state()
{
    static LibraryState s;
    return s;
}

void installPulse()
{
    LibraryState& s = state();
    if (s.eventLoop && s.hook) {
        pravix_event_hook hook = s.hook;
        void* context = s.hookContext;
        setPulse([hook, context] { hook(context); });
    } else {
        setPulse(nullptr);
    }
}

// The language of every text: the one setting of the process that the writers' texts (why no copy of
// a file's old content can be made, ...) follow too, so that a message and the reasons in it are
// in one language; English until setlanguage (or the program) sets it.
Language textLanguage()
{
    return targetfiles::language() == targetfiles::Language::German ? Language::German : Language::English;
}

int32_t fail(const Error& error)
{
    state().errorText = errorText(error, textLanguage());
    return 0;
}

int32_t failCode(Code code, const std::string& arg = {})
{
    Error e;
    e.set(code, arg);
    return fail(e);
}

// Runs the body; a thrown exception (out of memory above all) becomes an error text.
template <class Body> int32_t guarded(Body body)
{
    try {
        Error error;
        if (body(error))
            return 1;
        return fail(error);
    } catch (const std::bad_alloc&) {
        return failCode(Code::Internal, "out of memory");
    } catch (...) {
        return failCode(Code::Internal, "exception");
    }
}

// A file name from the caller, its letter case matched to the disk.
std::string text(const char* s)
{
    return s ? resolvePathCase(std::string(s)) : std::string();
}

bool kindOf(int32_t kind, FileKind& out, Error& error)
{
    if (kind == 0)
        out = FileKind::Binary;
    else if (kind == 1)
        out = FileKind::Ascii;
    else
        return error.set(Code::BadArgument, "kind " + std::to_string(kind));
    return true;
}

// Header-only reading of either kind.
bool readHeaders(const char* file, int32_t kind, LoadedFile& loaded, Error& error)
{
    FileKind k;
    return kindOf(kind, k, error) && loadFile(text(file), k, false, loaded, error);
}

int32_t giveText(const char** out, std::string value)
{
    LibraryState& s = state();
    s.outText = std::move(value);
    if (out)
        *out = s.outText.c_str();
    return 1;
}

struct OverviewOnlySink final : AsciiSink {
    bool overviewOnly() const override { return true; }
};

} // namespace

extern "C" {

int32_t setdllinit(void)
{
    try {
        LibraryState& s = state();
        s.errorText.clear();
        s.transformer.reset();
        return 1;
    } catch (...) {
        return 0;
    }
}

// The library keeps one error text and one out text for all callers: calls from several threads
// would race on them, so the switch is refused rather than reported as done.
int32_t setmultithreading(int32_t on)
{
    if (on != 0)
        return failCode(Code::MultiThreading);
    return 1;
}
int32_t setstaticuse(int32_t) { return 1; }
int32_t setstringallocate(int32_t) { return 1; }

int32_t setlanguage(uint16_t language)
{
    // The library's texts and the writers' (why no copy of a file's old content can be made) alike.
    targetfiles::setLanguage(language == 1 ? targetfiles::Language::German : targetfiles::Language::English);
    return 1;
}

int32_t seteventloop(int32_t on)
{
    state().eventLoop = on != 0;
    installPulse();
    return 1;
}

void pravix_seteventhook(pravix_event_hook hook, void* context)
{
    state().hook = hook;
    state().hookContext = context;
    installPulse();
}

int32_t geterrorcode(const char** out)
{
    return giveText(out, state().errorText);
}

int32_t getdllversion(const char** out)
{
    return giveText(out, "Pravix 1.0.0 (NTv2)");
}

// First line: title; second line: kept as it stands by the about window; the rest is re-wrapped.
int32_t getdisclaimer(const char** out)
{
    if (textLanguage() == Language::German)
        return giveText(out, "Pravix - NTv2-Bibliothek\r\n"
                             "Version 1.0.0 - Bibliothek für NTv2-Gitterdateien (binär und ASCII)\r\n"
                             "Pravix liest, prüft, wandelt und transformiert NTv2-Dateien nach bestem Wissen.\r\n"
                             "Für die Richtigkeit der Ergebnisse wird keine Gewähr übernommen. Prüfen Sie\r\n"
                             "Ergebnisse, die Sie amtlich oder vertraglich verwenden, an den Angaben des\r\n"
                             "Herausgebers der Gitterdatei.\r\n");
    return giveText(out, "Pravix - NTv2 library\r\n"
                         "Version 1.0.0 - library for NTv2 grid files (binary and ASCII)\r\n"
                         "Pravix reads, checks, converts and transforms NTv2 files to the best of its knowledge.\r\n"
                         "No warranty is given for the correctness of the results. Check results that\r\n"
                         "you use officially or under contract against the data of the publisher of\r\n"
                         "the grid file.\r\n");
}

int32_t getntvheader(const char* file, int32_t kind, const char** out)
{
    return guarded([&](Error& error) {
        FileKind k;
        if (!kindOf(kind, k, error))
            return false;
        GridFile grid;
        if (k == FileKind::Binary) {
            // Every header is read and checked; the node data are not read.
            auto source = FileSource::open(text(file), error);
            if (!source || !readBinaryHeaders(*source, grid, error))
                return false;
        } else {
            OverviewOnlySink sink;
            if (!readAscii(text(file), grid, sink, error))
                return false;
        }
        giveText(out, overviewText(grid, textLanguage()));
        return true;
    });
}

int32_t getntvgridheader(const char* file, int32_t kind, uint16_t grid, const char** out)
{
    return guarded([&](Error& error) {
        LoadedFile loaded;
        if (!readHeaders(file, kind, loaded, error))
            return false;
        if (grid > loaded.file.grids.size())
            return error.set(Code::GridNumber, std::to_string(grid), std::to_string(loaded.file.grids.size()));
        giveText(out, gridHeaderText(loaded.file, grid, textLanguage()));
        return true;
    });
}

int32_t getntvgridcount(const char* file, int32_t kind, uint16_t* count)
{
    return guarded([&](Error& error) {
        LoadedFile loaded;
        if (!count)
            return error.set(Code::BadArgument, "count");
        if (!readHeaders(file, kind, loaded, error))
            return false;
        *count = uint16_t(loaded.file.grids.size());
        return true;
    });
}

int32_t getntvgridarray(const char* file, int32_t kind, uint16_t first, double* records, double* extent,
                        int32_t /*reserved*/, uint16_t count, uint16_t* found)
{
    return guarded([&](Error& error) {
        if (found)
            *found = 0;
        if (count > 0 && !records)
            return error.set(Code::BadArgument, "records");
        LoadedFile loaded;
        if (!readHeaders(file, kind, loaded, error))
            return false;
        const GridFile& f = loaded.file;
        // first: number of the first sub-grid wanted (1-based); 0 also means the first.
        size_t start = first == 0 ? 0 : size_t(first) - 1;
        if (start >= f.grids.size())
            return error.set(Code::GridNumber, std::to_string(first), std::to_string(f.grids.size()));
        size_t n = std::min<size_t>(count, f.grids.size() - start);
        double deg = f.toDegrees();
        for (size_t i = 0; i < n; ++i) {
            double* row = records + 6 * i;
            f.limitsDegrees(start + i, row);
            row[4] = f.grids[start + i].latInc * deg;
            row[5] = f.grids[start + i].longInc * deg;
        }
        if (extent) {
            double all[4];
            for (size_t i = 0; i < f.grids.size(); ++i) {
                double l[4];
                f.limitsDegrees(i, l);
                if (i == 0) {
                    std::copy(l, l + 4, all);
                    continue;
                }
                all[0] = std::min(all[0], l[0]);
                all[1] = std::max(all[1], l[1]);
                all[2] = std::max(all[2], l[2]);
                all[3] = std::min(all[3], l[3]);
            }
            std::copy(all, all + 4, extent);
        }
        if (found)
            *found = uint16_t(n);
        return true;
    });
}

int32_t getntvminmaxshift(const char* file, int32_t kind, uint16_t grid, double* low, double* high)
{
    return guarded([&](Error& error) {
        FileKind k;
        double lo = 0, hi = 0;
        if (!kindOf(kind, k, error) || !minMaxShift(text(file), k, grid, lo, hi, error))
            return false;
        if (low)
            *low = lo;
        if (high)
            *high = hi;
        return true;
    });
}

int32_t convntvascii2bin(const char* source, const char* target)
{
    return guarded([&](Error& error) { return convertAsciiToBinary(text(source), text(target), error); });
}

int32_t convntvbin2ascii(const char* source, const char* target)
{
    return guarded([&](Error& error) { return convertBinaryToAscii(text(source), text(target), error); });
}

int32_t convntvbin2area(const char* source, const char* target, double west, double east, double south, double north)
{
    return guarded([&](Error& error) {
        return extractArea(text(source), text(target), west, east, south, north, error);
    });
}

int32_t convntvbin2gridexport(const char* source, const char* target, uint16_t grid)
{
    return guarded([&](Error& error) { return exportGrid(text(source), text(target), grid, error); });
}

// mode: only 1 is defined (insert as child of the densest containing grid, or as a top-level grid).
int32_t convntvbin2gridimport(const char* source, const char* target, uint16_t grid, uint16_t* newGrid,
                              int32_t /*mode*/)
{
    return guarded([&](Error& error) {
        unsigned number = 0;
        bool ok = importGrid(text(source), text(target), grid, number, error);
        if (newGrid)
            *newGrid = ok ? uint16_t(number) : 0;
        return ok;
    });
}

int32_t setntvbinaryfile(const char* file)
{
    return guarded([&](Error& error) {
        LibraryState& s = state();
        s.transformer.reset();
        std::string path = text(file);
        if (path.empty())
            return true; // unloads
        s.transformer = Transformer::load(path, error);
        return s.transformer != nullptr;
    });
}

int32_t setntvpolyvalid(int32_t on)
{
    state().polyValid = on != 0;
    return 1;
}

// kind 6 = geographic coordinates in degrees; system 208 = source system of the loaded file,
// 209 = its target system. 208 -> 209 applies the shifts, 209 -> 208 inverts them.
int32_t coordtrans4(double xIn, double yIn, uint16_t kindIn, uint16_t systemIn, double* xOut, double* yOut,
                    uint16_t kindOut, uint16_t systemOut, uint16_t /*reserved*/)
{
    LibraryState& s = state();
    if (!s.transformer)
        return failCode(Code::NoFileLoaded);
    if (kindIn != 6 || kindOut != 6 || !xOut || !yOut)
        return failCode(Code::SystemCodes);
    bool ok;
    if (systemIn == 208 && systemOut == 209)
        ok = s.transformer->forward(xIn, yIn, *xOut, *yOut, s.polyValid);
    else if (systemIn == 209 && systemOut == 208)
        ok = s.transformer->inverse(xIn, yIn, *xOut, *yOut, s.polyValid);
    else if (systemIn == systemOut && (systemIn == 208 || systemIn == 209)) {
        *xOut = xIn;
        *yOut = yIn;
        ok = true;
    } else
        return failCode(Code::SystemCodes);
    return ok ? 1 : failCode(Code::PointOutside);
}

} // extern "C"
