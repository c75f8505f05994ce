// The road a user takes, without windows: choose a sample ASCII grid, convert it to binary,
// analyse the result, extract an area, export a sub-grid and import it into a file; the files are
// checked (with GDAL's gdalinfo where installed) and the protocol holds exactly what was done.
// Also every real NTv2 test file through the analysis and the binary round trip.
#include "foundation/programState.h"
#include "operations/operationRun.h"
#include "tests/foundation/tempDir.h"
#include "tools/fileChoice.h"
#include "tools/operationStart.h"
#include "tools/protocol.h"

#include "pravix.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include "tests/common/require.h"
#include "tests/common/shellWord.h"
#include <map>

namespace {

// Builds the path of a sample file in the source tree's samples folder; MVK_SOURCE_DIR comes from
// the build.
std::string sample(const std::string& name) { return std::string(MVK_SOURCE_DIR) + "/resources/samples/" + name; }

// Builds a text table of 100 entries, "cls1 #" to "cls100 #", where index n-1 holds number n. The
// operations pick their texts by position, so each text they use shows up in results and in the
// protocol by class and number. For example, "TOOLS7 " in the protocol is the seventh entry of the
// tools table.
std::vector<std::string> marker(const std::string& cls)
{
    std::vector<std::string> t;
    for (int n = 1; n <= 100; ++n)
        t.push_back(cls + std::to_string(n) + " #");
    return t;
}

// Runs gdalinfo --version once and keeps the answer in a function-local static, so later calls
// start no process. Exit status 0 counts as installed, and all output is thrown away.
bool haveGdal()
{
    static const bool have = std::system("gdalinfo --version > /dev/null 2>&1") == 0;
    return have;
}

// gdalinfo reads every sub-grid of a binary file.
void expectGdalReads(const std::string& file, int grids)
{
    // Without gdalinfo the check passes without testing anything.
    if (!haveGdal())
        return;
    // stderr is merged into the captured output, so a gdalinfo error appears in the failure
    // message.
    const std::string cmd = "gdalinfo " + shellWord(file) + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n = 0;
    // Reads the whole output in 4096-byte pieces until fread returns 0.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // pclose returns gdalinfo's exit status; a nonzero status fails and prints what gdalinfo said.
    EXPECT_EQ(::pclose(p), 0) << out;
    EXPECT_NE(out.find("Driver: NTv2"), std::string::npos) << out;
    // With more than one grid, the name of the last subdataset must be listed: for 4 grids that is
    // SUBDATASET_3_NAME. With 0 or 1, only the NTv2 driver line is checked.
    if (grids > 1) {
        EXPECT_NE(out.find("SUBDATASET_" + std::to_string(grids - 1) + "_NAME"), std::string::npos) << out;
    }
}

// Collects what the file choice and the runs report. wahl() and lauf() return environments whose
// lambdas capture this, so a Services object must outlive every environment taken from it.
struct Services {
    Protokoll proto;
    std::vector<std::string> errors, successes, notices;
    std::string chosen;
    DateiWahlUmgebung wahl()
    {
        DateiWahlUmgebung u;
        // Every question is answered yes, so no run stops at a confirmation.
        u.fragen = [](const std::string&) { return true; };
        // The dialog returns whatever chosen holds when it is called; choose sets chosen just
        // before each dateiWaehlen.
        u.dialog = [this](const DateiDialogAnfrage&) { return chosen; };
        u.meldungFehler = [this](const std::string& t) { errors.push_back(t); };
        u.meldungHinweis = [this](const std::string& t) { notices.push_back(t); };
        // An ASSERT inside the lambda only leaves the lambda, but a failed protocol write is still
        // recorded as a test failure.
        u.schreibeProto = [this](const std::string& t) { ASSERT_TRUE(proto.schreibe(t)); };
        return u;
    }
    LaufUmgebung lauf()
    {
        LaufUmgebung u;
        u.fragen = [](const std::string&) { return true; };
        // Only errors reported with force set are kept; all others are dropped.
        u.meldungFehler = [this](const std::string& t, bool force) {
            if (force)
                errors.push_back(t);
        };
        u.meldungErfolg = [this](const std::string& t) { successes.push_back(t); };
        u.schreibeProto = [this](const std::string& t) { ASSERT_TRUE(proto.schreibe(t)); };
        return u;
    }
};

} // namespace

TEST(Workflow, ConvertAnalyseExtractExportImport)
{
    // The global program state is reset at the start and at the end, so this test neither sees nor
    // leaves state from other tests. The library is initialised and language 2 set before any run.
    resetProgramState();
    setdllinit();
    setlanguage(2);
    TempDir dir;
    // The protocol goes into the temporary folder. Every other path key in pfadKeys is also
    // pointed there through its member pointer; PfadProto is skipped because it has just been set.
    state.gcPfadProto = dir.path();
    for (const auto& k : ProgramState::pfadKeys())
        if (std::string(k.key) != "PfadProto")
            state.*k.member = dir.path();
    Services s;
    // The protocol is emptied first, because the final comparison takes the whole protocol file.
    s.proto.loeschen();
    const std::vector<std::string> tools = marker("TOOLS");
    std::map<std::string, std::string> fields;
    GewaehlteDateien vars;
    // Looks up the file field for a button's method and sets the path the dialog will return.
    // dateiWaehlen then writes the choice into the form field named by cName and into the matching
    // member of vars, and returns the WahlAusgang.
    auto choose = [&](const char* method, const std::string& path) {
        const DateiFeld* f = dateiFeld(method);
        s.chosen = path;
        return dateiWaehlen(*f, fields[dateiFormFeld(f->pDatei)->cName], vars.*f->pDatei, tools, s.wahl());
    };
    // Reads a form field by name; operator[] turns an unknown name into an empty entry rather than
    // failing.
    auto field = [&](const std::string& name) { return fields[name]; };
    std::string expectProto;

    // ASCII source and binary target, then the conversion.
    ASSERT_EQ(choose("BUTASCIIOPEN", sample("nested.gsa")), WahlAusgang::Angenommen);
    ASSERT_EQ(choose("BUTASCIICREATE", dir / "NTv2_a2b.gsb"), WahlAusgang::Angenommen);
    // Each accepted choice adds "TOOLS7 ", the path and three CR LF pairs to the protocol.
    expectProto += "TOOLS7 " + sample("nested.gsa") + "\r\n\r\n\r\n" + "TOOLS7 " + dir / "NTv2_a2b.gsb" + "\r\n\r\n\r\n";
    // pruefeStart checks the form fields for the operation and gives the run's parameters; lOk
    // false would stop the test here.
    StartPruefung st = pruefeStart(Operation::Ascii, field, tools);
    ASSERT_TRUE(st.lOk);
    OperationRun ascii(Operation::Ascii);
    // Each successful run adds its result text and two CR LF pairs to the protocol.
    ASSERT_EQ(ascii.aktualisieren(st.parameter, marker("ASCII"), s.lauf()), LaufAusgang::Erfolg);
    expectProto += ascii.ergebnis() + "\r\n\r\n";
    const std::string gsb = dir / "NTv2_a2b.gsb";
    // Converting nested.gsa must give a file byte for byte equal to nested.gsb, which has 4
    // sub-grids.
    EXPECT_EQ(readFile(gsb), readFile(sample("nested.gsb")));
    expectGdalReads(gsb, 4);

    // Analyse the new binary file.
    ASSERT_EQ(choose("BUTANALYSEOPEN", gsb), WahlAusgang::Angenommen);
    expectProto += "TOOLS7 " + gsb + "\r\n\r\n\r\n";
    OperationRun analyse(Operation::Analyse);
    // The analysis takes its file straight from the form field SLEANALYSEDATEI instead of from
    // pruefeStart.
    ASSERT_EQ(analyse.aktualisieren(LaufParameter::datei(field("SLEANALYSEDATEI")), marker("ANALYSE"), s.lauf()), LaufAusgang::Erfolg);
    expectProto += analyse.ergebnis() + "\r\n\r\n";
    EXPECT_NE(analyse.ergebnis().find("ANALYSE3 #"), std::string::npos); // binary kind

    // Extract an area of it.
    ASSERT_EQ(choose("BUTEXTRACTOPEN", gsb), WahlAusgang::Angenommen);
    ASSERT_EQ(choose("BUTEXTRACTCREATE", dir / "cut.gsb"), WahlAusgang::Angenommen);
    expectProto += "TOOLS7 " + gsb + "\r\n\r\n\r\n" + "TOOLS7 " + dir / "cut.gsb" + "\r\n\r\n\r\n";
    // The west bound is entered with a decimal comma; the extract result shows it as 10.5, as
    // checked below.
    fields["SLEEXTRACTWEST"] = normiereGrenzenText("10,5");
    fields["SLEEXTRACTEAST"] = "12.5";
    fields["SLEEXTRACTSOUTH"] = "46.5";
    fields["SLEEXTRACTNORTH"] = "48.5";
    st = pruefeStart(Operation::Extract, field, tools);
    ASSERT_TRUE(st.lOk) << st.cMeldung;
    OperationRun extract(Operation::Extract);
    ASSERT_EQ(extract.aktualisieren(st.parameter,
                                    marker("EXTRACT"), s.lauf()),
              LaufAusgang::Erfolg)
        << (s.errors.empty() ? "" : s.errors.back());
    expectProto += extract.ergebnis() + "\r\n\r\n";
    EXPECT_NE(extract.ergebnis().find("EXTRACT9 #: 10.5 EXTRACT8 #\r\n"), std::string::npos);
    // With 0 grids expected, only the NTv2 driver line is checked.
    expectGdalReads(dir / "cut.gsb", 0);

    // Export sub-grid 2 and import it into the simple grid.
    ASSERT_EQ(choose("BUTEXPORTOPENQUELL", gsb), WahlAusgang::Angenommen);
    ASSERT_EQ(choose("BUTEXPORTCREATEZIEL", dir / "NTv2_export.gsb"), WahlAusgang::Angenommen);
    expectProto += "TOOLS7 " + gsb + "\r\n\r\n\r\n" + "TOOLS7 " + dir / "NTv2_export.gsb" + "\r\n\r\n\r\n";
    // Sub-grid 2 of the four is exported, so the export file holds one grid.
    fields["SLEEXPORTGITTER"] = "2";
    st = pruefeStart(Operation::Export, field, tools);
    ASSERT_TRUE(st.lOk);
    OperationRun exp(Operation::Export);
    ASSERT_EQ(exp.aktualisieren(st.parameter, marker("EXPORT"), s.lauf()),
              LaufAusgang::Erfolg);
    expectProto += exp.ergebnis() + "\r\n\r\n";
    expectGdalReads(dir / "NTv2_export.gsb", 1);

    // The import writes into a copy of simple.gsb, so the sample itself stays unchanged. After the
    // import the copy holds 2 grids.
    writeFile(dir / "target.gsb", readFile(sample("simple.gsb")));
    ASSERT_EQ(choose("BUTIMPORTOPENZIEL", dir / "target.gsb"), WahlAusgang::Angenommen);
    ASSERT_EQ(choose("BUTIMPORTOPENQUELL", dir / "NTv2_export.gsb"), WahlAusgang::Angenommen);
    expectProto += "TOOLS7 " + dir / "target.gsb" + "\r\n\r\n\r\n" + "TOOLS7 " + dir / "NTv2_export.gsb" + "\r\n\r\n\r\n";
    // Grid 1 of the export file, its only grid, is imported.
    fields["SLEIMPORTGITTER"] = "1";
    st = pruefeStart(Operation::Import, field, tools);
    ASSERT_TRUE(st.lOk);
    OperationRun imp(Operation::Import);
    ASSERT_EQ(imp.aktualisieren(st.parameter, marker("IMPORT"), s.lauf()),
              LaufAusgang::Erfolg)
        << (s.errors.empty() ? "" : s.errors.back());
    expectProto += imp.ergebnis() + "\r\n\r\n";
    expectGdalReads(dir / "target.gsb", 2);

    EXPECT_TRUE(s.errors.empty());
    // One success message per run: conversion, analysis, extract, export and import.
    EXPECT_EQ(s.successes.size(), 5u);
    // The protocol must hold exactly the lines gathered in expectProto, in the same order, and
    // nothing else.
    EXPECT_EQ(readFile(Protokoll::pfad()), expectProto);
    resetProgramState();
}

TEST(Workflow, RealFilesAnalyseAndRoundTrip)
{
    resetProgramState();
    setdllinit();
    setlanguage(2);
    TempDir dir;
    const std::string data = MVK_TESTDATA_DIR;
    DIR* d = ::opendir(data.c_str());
    // The test data folder must open; without it the test cannot go on.
    MVK_REQUIRE(d != nullptr, "the NTv2 test data in " + data);
    std::vector<std::string> files;
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        // Keeps names ending in .gsb or .GSB that have at least one character before the suffix:
        // "a.gsb" is kept, ".gsb" is not.
        if (n.size() > 4 && (n.substr(n.size() - 4) == ".gsb" || n.substr(n.size() - 4) == ".GSB"))
            files.push_back(data + "/" + n);
    }
    ::closedir(d);
    ASSERT_FALSE(files.empty());
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        OperationRun analyse(Operation::Analyse);
        // Each file gets a fresh Services object, so a failure message shows only that file's last
        // error.
        Services s;
        state.gcPfadProto = dir.path();
        EXPECT_EQ(analyse.aktualisieren(LaufParameter::datei(f), marker("A"), s.lauf()), LaufAusgang::Erfolg)
            << (s.errors.empty() ? "" : s.errors.back());
        // Binary to ASCII and back: the same headers.
        OperationRun b2a(Operation::Binary);
        OperationRun a2b(Operation::Ascii);
        // The round-trip files are overwritten for every test file.
        const std::string gsa = dir / "rt.gsa";
        const std::string gsb = dir / "rt.gsb";
        ASSERT_EQ(b2a.aktualisieren(LaufParameter::paar(f, gsa), marker("B"), s.lauf()), LaufAusgang::Erfolg);
        ASSERT_EQ(a2b.aktualisieren(LaufParameter::paar(gsa, gsb), marker("C"), s.lauf()), LaufAusgang::Erfolg);
        const char* t1 = nullptr;
        // Reads a header text from the original and from the round-tripped file, with the same
        // arguments 0, 0 for both; a result of 0 fails. The two texts must be equal.
        ASSERT_NE(getntvgridheader(f.c_str(), 0, 0, &t1), 0);
        const std::string g1 = t1;
        const char* t2 = nullptr;
        ASSERT_NE(getntvgridheader(gsb.c_str(), 0, 0, &t2), 0);
        EXPECT_EQ(g1, std::string(t2));
    }
    resetProgramState();
}
