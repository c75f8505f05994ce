// The operation runs: exact result texts from a test language file on the sample grids, protocol
// entries, failures, the busy state and the repeat question.
#include "foundation/language.h"
#include "foundation/programState.h"
#include "operations/operationRun.h"
#include "tests/foundation/tempDir.h"

#include "pravix.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const CRLF = "\r\n";

bool fFileExistsForTest(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

std::string sample(const std::string& name) { return std::string(MVK_SOURCE_DIR) + "/resources/samples/" + name; }

std::string lib(int32_t ok, const char* text)
{
    EXPECT_NE(ok, 0);
    return text ? text : "";
}
std::string hdr(const std::string& f, int kind)
{
    const char* t = nullptr;
    const int32_t ok = getntvheader(f.c_str(), kind, &t);
    return lib(ok, t);
}
std::string grid(const std::string& f, int kind, int n)
{
    const char* t = nullptr;
    const int32_t ok = getntvgridheader(f.c_str(), kind, static_cast<uint16_t>(n), &t);
    return lib(ok, t);
}

// A language file whose texts name their class and number: "<ANALYSE 7 #>"; the second language
// ("tst") writes them in braces: "{ANALYSE 7 #}".
std::string testSprachDatei(const std::string& iso = "eng")
{
    const bool zweite = iso != "eng";
    const std::string auf = zweite ? "{" : "<";
    const std::string zu = zweite ? "}" : ">";
    std::string s = "[LANGUAGE]\r\nLANG_ISO=" + iso + "\r\nLANG_TEXT=Test " + iso + "\r\n";
    for (const char* cls : {"DLGANALYSE", "DLGASCII", "DLGBINARY", "DLGEXTRACT", "DLGEXPORT", "DLGIMPORT"}) {
        s += std::string("[") + cls + "_STRING]\r\n";
        for (int n = 1; n <= 17; ++n) {
            char key[16];
            std::snprintf(key, sizeof key, "STRING_%03d", n);
            // The success texts of export and import carry two placeholders.
            const bool zwei = n == 9 && (std::string(cls) == "DLGEXPORT" || std::string(cls) == "DLGIMPORT");
            s += std::string(key) + "=" + auf + (cls + 3) + " " + std::to_string(n) + (zwei ? " # #" : " #") + zu +
                 "\r\n";
        }
    }
    return s;
}

struct Recorder {
    std::vector<std::string> events;
    std::string feld;
    std::string proto;
    int errorsForced = 0;
    int errorsUnforced = 0;
    bool answer = true;
    bool busyDuringRun = false;
    LaufUmgebung env()
    {
        LaufUmgebung u;
        u.fragen = [this](const std::string& q) {
            events.push_back("ask " + q);
            return answer;
        };
        u.zeigeErgebnis = [this](const std::string& t) {
            feld = t;
            busyDuringRun = busyDuringRun || state.glBusy;
        };
        u.controlsAusschalten = [this] { events.push_back("off"); };
        u.controlsEinschalten = [this] { events.push_back("on"); };
        u.timerStart = [this] { events.push_back("timer"); };
        u.timerStop = [this] { events.push_back("kill"); };
        u.meldungFehler = [this](const std::string& t, bool force) {
            events.push_back(std::string(force ? "ERROR " : "error ") + t);
            (force ? errorsForced : errorsUnforced)++;
        };
        u.meldungErfolg = [this](const std::string& t) { events.push_back("success " + t); };
        u.schreibeProto = [this](const std::string& t) { proto += t + CRLF; };
        return u;
    }
};

class OperationRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        writeFile(dir / "mvk_eng.lng", testSprachDatei());
        writeFile(dir / "mvk_tst.lng", testSprachDatei("tst"));
        state.gaSprachen = spracheTabelleLaden(dir.path());
        state.gcSprache = "eng";
        setdllinit();
        setlanguage(2);
    }
    void TearDown() override { resetProgramState(); }
    std::vector<std::string> texte(const char* cls) { return getSprachFileText(cls); }
    TempDir dir;
};

} // namespace

TEST_F(OperationRunTest, AnalysisOfBinaryAndAsciiFile)
{
    for (const char* name : {"nested.gsb", "nested.gsa"}) {
        SCOPED_TRACE(name);
        const std::string f = sample(name);
        const int kind = std::string(name).find(".gsa") != std::string::npos ? 1 : 0;
        OperationRun run(Operation::Analyse);
        Recorder r;
        LaufParameter p;
        p.cQuelle = f;
        EXPECT_EQ(run.aktualisieren(p, texte("DLGANALYSE"), r.env()), LaufAusgang::Erfolg);
        const std::string expect = std::string("<ANALYSE 2 #>") + CRLF + CRLF + (kind ? "<ANALYSE 4 #>" : "<ANALYSE 3 #>") +
                                   CRLF + CRLF + "<ANALYSE 5 #>: " + f + CRLF + CRLF + hdr(f, kind) + CRLF +
                                   "<ANALYSE 6 #>" + CRLF + grid(f, kind, 0);
        EXPECT_EQ(r.feld, expect);
        EXPECT_EQ(run.ergebnis(), expect);
        EXPECT_EQ(r.proto, expect + CRLF + CRLF);
        ASSERT_FALSE(r.events.empty());
        EXPECT_EQ(r.events.back(), "kill");
        EXPECT_EQ(r.events, (std::vector<std::string>{"timer", "off", "success <ANALYSE 7 " + f + ">", "on", "kill"}));
        EXPECT_TRUE(r.busyDuringRun);
        EXPECT_FALSE(state.glBusy);
    }
}

TEST_F(OperationRunTest, FailureGivesOneForcedErrorAndEmptyResult)
{
    writeFile(dir / "junk.gsb", "no grid");
    OperationRun run(Operation::Analyse);
    Recorder r;
    LaufParameter p;
    p.cQuelle = dir / "junk.gsb";
    EXPECT_EQ(run.aktualisieren(p, texte("DLGANALYSE"), r.env()), LaufAusgang::Fehler);
    EXPECT_EQ(r.errorsForced, 1);
    EXPECT_EQ(r.errorsUnforced, 1); // the failure text, which the message service drops
    EXPECT_EQ(r.feld, "");
    EXPECT_EQ(r.proto, "");
    EXPECT_FALSE(state.glBusy);
    const std::string head = p.cQuelle + ":" + CRLF;
    bool found = false;
    for (const auto& e : r.events)
        if (e.rfind("ERROR " + head, 0) == 0)
            found = e.size() > 6 + head.size();
    EXPECT_TRUE(found);
    EXPECT_EQ(r.events.back(), "kill");
    // The parameters were stored: the same file asks the question next time.
    EXPECT_TRUE(run.gleicheParameter(p));
}

// A truncated binary file: the one error box gives the binary reader's error, not the ASCII
// reader's guess that the file looks binary.
TEST_F(OperationRunTest, AnalysisOfATruncatedBinaryFileShowsTheBinaryReadersError)
{
    const std::string f = dir / "cut.gsb";
    writeFile(f, readFile(sample("nested.gsb")).substr(0, 300));
    const char* h = nullptr;
    ASSERT_EQ(getntvheader(f.c_str(), 0, &h), 0);
    const char* text = nullptr;
    geterrorcode(&text);
    const std::string binaer = text ? text : "";
    OperationRun run(Operation::Analyse);
    Recorder r;
    EXPECT_EQ(run.aktualisieren(LaufParameter::datei(f), texte("DLGANALYSE"), r.env()), LaufAusgang::Fehler);
    EXPECT_EQ(r.errorsForced, 1);
    EXPECT_NE(std::find(r.events.begin(), r.events.end(), "ERROR " + f + ":" + CRLF + binaer), r.events.end())
        << binaer;
}

// An area cut from a grid with increments of 0.1 seconds: its limits are the nodes' coordinates
// as a person writes them (0.3, 0.7), not with the arithmetic's last-bit error (0.30000000000000004).
TEST_F(OperationRunTest, ExtractedLimitsCarryNoArithmeticNoise)
{
    std::string gsa = "NUM_OREC 11\r\nNUM_SREC 11\r\nNUM_FILE 1\r\nGS_TYPE  SECONDS\r\nVERSION  MVK1.0\r\n"
                      "SYSTEM_F MVK_A\r\nSYSTEM_T MVK_B\r\nMAJOR_F  6377397.155\r\nMINOR_F  6356078.963\r\n"
                      "MAJOR_T  6378137.0\r\nMINOR_T  6356752.314\r\nSUB_NAME TENTHS\r\nPARENT   NONE\r\n"
                      "CREATED  12/12/26\r\nUPDATED  \"\"\r\nS_LAT    0.0\r\nN_LAT    1.0\r\nE_LONG   0.0\r\n"
                      "W_LONG   1.0\r\nLAT_INC  0.1\r\nLONG_INC 0.1\r\nGS_COUNT 121\r\n";
    for (int i = 0; i < 121; ++i)
        gsa += "0.5 0.25 0.0 0.0\r\n";
    gsa += "END\r\n";
    writeFile(dir / "tenths.gsa", gsa);
    const std::string gsb = dir / "tenths.gsb", cut = dir / "cut.gsb";
    ASSERT_NE(convntvascii2bin((dir / "tenths.gsa").c_str(), gsb.c_str()), 0);
    // South 0.35", north 0.65", longitudes 0.35" to 0.65" west: rows and columns 3 to 7.
    const double s = 0.35 / 3600, n = 0.65 / 3600;
    ASSERT_NE(convntvbin2area(gsb.c_str(), cut.c_str(), -n, -s, s, n), 0);
    const std::string text = grid(cut, 0, 1);
    for (const char* wert : {"(S_LAT): 0.3 ", "(N_LAT): 0.7 ", "(E_LONG, positive west): 0.3 ", "(W_LONG, positive west): 0.7 "})
        EXPECT_NE(text.find(wert), std::string::npos) << wert << " in\n" << text;
}

TEST_F(OperationRunTest, ConversionsBothWaysAndRoundTrip)
{
    const std::string gsa = sample("nested.gsa");
    const std::string gsb = dir / "out.gsb";
    const std::string back = dir / "back.gsa";
    OperationRun a2b(Operation::Ascii);
    Recorder r;
    LaufParameter p;
    p.cQuelle = gsa;
    p.cZiel = gsb;
    const std::string srcHeader = hdr(gsa, 1);
    ASSERT_EQ(a2b.aktualisieren(p, texte("DLGASCII"), r.env()), LaufAusgang::Erfolg);
    EXPECT_EQ(r.feld, std::string("<ASCII 2 #>") + CRLF + CRLF + "<ASCII 3 #>" + CRLF + srcHeader + CRLF +
                          "<ASCII 4 #>" + CRLF + hdr(gsb, 0));
    EXPECT_EQ(r.proto, r.feld + CRLF + CRLF);
    EXPECT_EQ(readFile(gsb), readFile(sample("nested.gsb")));

    OperationRun b2a(Operation::Binary);
    Recorder r2;
    p.cQuelle = gsb;
    p.cZiel = back;
    ASSERT_EQ(b2a.aktualisieren(p, texte("DLGBINARY"), r2.env()), LaufAusgang::Erfolg);
    EXPECT_EQ(r2.feld, std::string("<BINARY 2 #>") + CRLF + CRLF + "<BINARY 3 #>" + CRLF + hdr(gsb, 0) + CRLF +
                           "<BINARY 4 #>" + CRLF + hdr(back, 1));
    EXPECT_EQ(r2.events[2], "success <BINARY 5 " + gsb + ">");

    // A binary source given to the ASCII conversion fails at the source header; the target is
    // not touched.
    OperationRun bad(Operation::Ascii);
    Recorder r3;
    p.cQuelle = gsb;
    p.cZiel = dir / "never.gsb";
    EXPECT_EQ(bad.aktualisieren(p, texte("DLGASCII"), r3.env()), LaufAusgang::Fehler);
    EXPECT_EQ(r3.errorsForced, 1);
    EXPECT_FALSE(fFileExistsForTest(dir / "never.gsb"));
}

TEST_F(OperationRunTest, RepeatQuestionMatrix)
{
    const std::string gsa = sample("simple.gsa");
    OperationRun run(Operation::Ascii);
    LaufParameter p;
    p.cQuelle = gsa;
    p.cZiel = dir / "a.gsb";
    Recorder r;
    // The first run never asks.
    EXPECT_EQ(run.aktualisieren(p, texte("DLGASCII"), r.env()), LaufAusgang::Erfolg);
    EXPECT_EQ(r.events.front(), "timer");
    // Same pair: asked; No leaves everything as it was.
    Recorder no;
    no.answer = false;
    const std::string before = run.ergebnis();
    EXPECT_EQ(run.aktualisieren(p, texte("DLGASCII"), no.env()), LaufAusgang::Verneint);
    EXPECT_EQ(no.events, (std::vector<std::string>{"ask <ASCII 7 #>"}));
    EXPECT_EQ(run.ergebnis(), before);
    // Yes runs again.
    Recorder yes;
    EXPECT_EQ(run.aktualisieren(p, texte("DLGASCII"), yes.env()), LaufAusgang::Erfolg);
    EXPECT_EQ(yes.events.front(), "ask <ASCII 7 #>");
    // Another target, or a target differing only in case: no question.
    LaufParameter q = p;
    q.cZiel = dir / "A.gsb";
    EXPECT_FALSE(run.gleicheParameter(q));

    // Extraction: all six parameters; one bound differing asks nothing.
    OperationRun ex(Operation::Extract);
    LaufParameter e{"s", "t", 1, 2, 3, 4, 0};
    EXPECT_FALSE(ex.gleicheParameter(e));
    LaufParameter marker{"XXX", "XXX", 1000, 1000, 1000, 1000, 0};
    EXPECT_TRUE(ex.gleicheParameter(marker));
    // Export and import: empty source, "XXX" target and 0 before the first run.
    OperationRun exp(Operation::Export);
    EXPECT_TRUE(exp.gleicheParameter(LaufParameter{"", "XXX", 0, 0, 0, 0, 0}));
    EXPECT_FALSE(exp.gleicheParameter(LaufParameter{"", "XXX", 0, 0, 0, 0, 1}));

    // Busy: nothing at all.
    state.glBusy = true;
    Recorder busy;
    EXPECT_EQ(run.aktualisieren(q, texte("DLGASCII"), busy.env()), LaufAusgang::Beschaeftigt);
    EXPECT_TRUE(busy.events.empty());
    EXPECT_TRUE(state.glBusy);
    state.glBusy = false;
}

TEST_F(OperationRunTest, ExtractionTextOverlapAndLimits)
{
    const std::string src = sample("nested.gsb");
    const std::vector<std::string> t = texte("DLGEXTRACT");
    GitterGrenzen srcExt = text2Gitter(grid(src, 0, 0), false);
    ASSERT_TRUE(srcExt.vollstaendig());
    const double S = srcExt.aZeilen[0][0], N = srcExt.aZeilen[0][1], E = srcExt.aZeilen[0][2],
                 W = srcExt.aZeilen[0][3];

    // Exactly the source's extent overlaps.
    OperationRun run(Operation::Extract);
    Recorder r;
    LaufParameter p{src, dir / "cut.gsb", W, E, N, S, 0};
    ASSERT_EQ(run.aktualisieren(p, t, r.env()), LaufAusgang::Erfolg) << (r.events.size() > 2 ? r.events[2] : "");
    const std::string dst = p.cZiel;
    GitterGrenzen dstExt = text2Gitter(grid(dst, 0, 0), false);
    auto lines = [](double w, double e, double s, double n) {
        return grenzZeile("<EXTRACT 9 #>", w, "<EXTRACT 8 #>") + grenzZeile("<EXTRACT 10 #>", e, "<EXTRACT 8 #>") +
               grenzZeile("<EXTRACT 11 #>", s, "<EXTRACT 8 #>") + grenzZeile("<EXTRACT 12 #>", n, "<EXTRACT 8 #>");
    };
    const auto& d = dstExt.aZeilen[0];
    const std::string expect = std::string("<EXTRACT 2 #>") + CRLF + CRLF + "<EXTRACT 13 #>" + CRLF +
                               lines(W, E, S, N) + CRLF + "<EXTRACT 3 #>" + CRLF + hdr(src, 0) + CRLF +
                               "<EXTRACT 14 #>" + CRLF + lines(W, E, S, N) + CRLF + "<EXTRACT 4 #>" + CRLF +
                               hdr(dst, 0) + CRLF + "<EXTRACT 15 #>" + CRLF + lines(d[3], d[2], d[0], d[1]);
    EXPECT_EQ(r.feld, expect);
    EXPECT_EQ(r.proto, expect + CRLF + CRLF);

    // A request whose west bound equals the source's east limit does not overlap: text 16 forced,
    // no extraction.
    OperationRun touch(Operation::Extract);
    Recorder r2;
    LaufParameter q{src, dir / "touch.gsb", E, E + 1, N, S, 0};
    EXPECT_EQ(touch.aktualisieren(q, t, r2.env()), LaufAusgang::Fehler);
    EXPECT_EQ(r2.errorsForced, 1);
    EXPECT_NE(std::find(r2.events.begin(), r2.events.end(), "ERROR <EXTRACT 16 #>"), r2.events.end());
    EXPECT_FALSE(fFileExistsForTest(dir / "touch.gsb"));
    EXPECT_EQ(r2.feld, "");
    EXPECT_EQ(r2.events.back(), "kill");
    EXPECT_FALSE(state.glBusy);

    // An ASCII source fails at the source header.
    OperationRun asc(Operation::Extract);
    Recorder r3;
    LaufParameter a{sample("nested.gsa"), dir / "x.gsb", W, E, N, S, 0};
    EXPECT_EQ(asc.aktualisieren(a, t, r3.env()), LaufAusgang::Fehler);
    EXPECT_EQ(r3.errorsForced, 1);
}

TEST_F(OperationRunTest, BoundLineNumbers)
{
    EXPECT_EQ(grenzZeile("W", 10.5, "deg"), "W: 10.5 deg\r\n");
    EXPECT_EQ(grenzZeile("W", 7, "deg"), "W: 7.0 deg\r\n");
    EXPECT_EQ(grenzZeile("S", -6.25, "deg"), "S: -6.25 deg\r\n");
}

TEST_F(OperationRunTest, Text2GitterBothLanguages)
{
    const std::string en = std::string("Sub-grid 1 #x: south border [degree]: 47.5") + CRLF +
                           "north border [degree]: 55" + CRLF + "east border [degree]: 15.25" + CRLF +
                           "west border [degree]: 5" + CRLF + "latitude [degree]: 0.1 longitude [degree]: 0.2" +
                           CRLF + "grid values: 12" + CRLF + CRLF + "south border [degree]: 48" + CRLF +
                           "north border [degree]: 56.5 east border [degree]: 14 west border [degree]: -6.5 " +
                           "latitude [degree]: 0.5 longitude [degree]: 0.25 grid values: 30";
    state.gcSprache = "eng";
    GitterGrenzen g = text2Gitter(en, false);
    ASSERT_EQ(g.aZeilen.size(), 3u);
    EXPECT_EQ(g.aZeilen[0], (std::vector<double>{47.5, 56.5, 15.25, -6.5}));
    EXPECT_EQ(g.aZeilen[2], (std::vector<double>{48, 56.5, 14, -6.5}));
    GitterGrenzen d = text2Gitter(en, true);
    ASSERT_EQ(d.aZeilen.size(), 3u);
    EXPECT_EQ(d.aZeilen[1], (std::vector<double>{47.5, 55, 15.25, 5, 0.1, 0.2, 12}));
    // The German label is not looked for under another language.
    state.gcSprache = "fra";
    const std::string de = "Süd-Begrenzung [Grad]: 1 Nord-Begrenzung [Grad]: 2 Ost-Begrenzung [Grad]: 4 "
                           "West-Begrenzung [Grad]: 3";
    EXPECT_FALSE(text2Gitter(de, false).vollstaendig());
    state.gcSprache = "ger";
    EXPECT_EQ(text2Gitter(de, false).aZeilen[0], (std::vector<double>{1, 2, 4, 3}));

    // The engine's own text in both languages.
    const std::string f = sample("nested.gsb");
    setlanguage(1);
    GitterGrenzen ger = text2Gitter(grid(f, 0, 0), true);
    setlanguage(2);
    state.gcSprache = "eng";
    GitterGrenzen eng = text2Gitter(grid(f, 0, 0), true);
    ASSERT_TRUE(ger.vollstaendig());
    EXPECT_EQ(ger.aZeilen, eng.aZeilen);
    uint16_t count = 0;
    ASSERT_NE(getntvgridcount(f.c_str(), 0, &count), 0);
    std::vector<double> rec(count * 6u);
    double ext[4];
    uint16_t found = 0;
    ASSERT_NE(getntvgridarray(f.c_str(), 0, 0, rec.data(), ext, 0, count, &found), 0);
    ASSERT_EQ(eng.aZeilen.size(), found + 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(eng.aZeilen[0][static_cast<size_t>(i)], ext[i], 1e-9);
    for (unsigned j = 0; j < found; ++j)
        for (unsigned c = 0; c < 6; ++c)
            EXPECT_NEAR(eng.aZeilen[j + 1][c], rec[j * 6 + c], 1e-9);
}

TEST_F(OperationRunTest, ExportAndImportTextsAndLanguageRerun)
{
    const std::string src = sample("nested.gsb");
    const std::string exported = dir / "one#grid.gsb";
    uint16_t count = 0;
    ASSERT_NE(getntvgridcount(src.c_str(), 0, &count), 0);
    ASSERT_GE(count, 2);

    OperationRun ex(Operation::Export);
    Recorder r;
    LaufParameter p{src, exported, 0, 0, 0, 0, 2};
    ASSERT_EQ(ex.aktualisieren(p, texte("DLGEXPORT"), r.env()), LaufAusgang::Erfolg);
    const std::string expect = std::string("<EXPORT 3 #>") + CRLF + CRLF + "--- <EXPORT 4 #> ---" + CRLF +
                               "<EXPORT 5 #>: " + src + CRLF + CRLF + hdr(src, 0) + CRLF + "<EXPORT 6 #>" + CRLF +
                               grid(src, 0, 2) + CRLF + "--- <EXPORT 7 #> ---" + CRLF + "<EXPORT 5 #>: " +
                               exported + CRLF + CRLF + hdr(exported, 0) + CRLF + "<EXPORT 8 #>" + CRLF +
                               grid(exported, 0, 0);
    EXPECT_EQ(r.feld, expect);
    EXPECT_EQ(r.events[2], "success <EXPORT 9 " + src + " " + exported + ">");

    // Import a top-level sub-grid of another file into a copy of the simple grid.
    const std::string target = dir / "target.gsb";
    writeFile(target, readFile(sample("simple.gsb")));
    const std::string before = readFile(target);
    OperationRun im(Operation::Import);
    Recorder ri;
    LaufParameter q{exported, target, 0, 0, 0, 0, 1};
    LaufAusgang a = im.aktualisieren(q, texte("DLGIMPORT"), ri.env());
    EXPECT_EQ(a, LaufAusgang::Erfolg) << (ri.events.size() > 2 ? ri.events[2] : "");
    if (a == LaufAusgang::Erfolg) {
        EXPECT_GT(im.neueNummer(), 0);
        // The source name holds "#": the second replacement takes that one, as the text is built.
        EXPECT_EQ(ri.events[2], "success <IMPORT 9 " + dir.path() + "one" + target + "grid.gsb #>");
        const std::string after = readFile(target);
        EXPECT_NE(after, before);
        EXPECT_EQ(ri.feld.substr(ri.feld.size() - grid(target, 0, im.neueNummer()).size()),
                  grid(target, 0, im.neueNummer()));
        // The language change rebuilds the text without importing again.
        Recorder rl;
        auto again = im.spracheNeu(texte("DLGIMPORT"), rl.env());
        ASSERT_TRUE(again.has_value());
        EXPECT_EQ(*again, LaufAusgang::Erfolg);
        EXPECT_EQ(readFile(target), after);
        EXPECT_EQ(rl.feld, ri.feld);
        EXPECT_EQ(rl.proto, "");
    } else {
        // The engine refuses this geometry (partial overlap): one forced box naming the source.
        EXPECT_EQ(ri.errorsForced, 1);
        EXPECT_EQ(readFile(target), before);
    }

    // The language change of the export rebuilds its text only: no protocol entry, no success box,
    // and a later start with the same parameters still asks.
    Recorder rl;
    auto rebuilt = ex.spracheNeu(texte("DLGEXPORT"), rl.env());
    ASSERT_TRUE(rebuilt.has_value());
    EXPECT_EQ(*rebuilt, LaufAusgang::Erfolg);
    EXPECT_EQ(rl.events, (std::vector<std::string>{"timer", "off", "on", "kill"}));
    EXPECT_EQ(rl.feld, expect);
    EXPECT_EQ(rl.proto, "");
    EXPECT_TRUE(ex.gleicheParameter(p));
    // A language change while another run is busy: nothing at all.
    state.glBusy = true;
    Recorder busy;
    auto skipped = ex.spracheNeu(texte("DLGEXPORT"), busy.env());
    ASSERT_TRUE(skipped.has_value());
    EXPECT_EQ(*skipped, LaufAusgang::Beschaeftigt);
    EXPECT_TRUE(busy.events.empty());
    state.glBusy = false;
    EXPECT_TRUE(ex.gleicheParameter(p));
    // A dialog that has not run only relabels.
    OperationRun fresh(Operation::Analyse);
    Recorder rf;
    EXPECT_FALSE(fresh.spracheNeu(texte("DLGANALYSE"), rf.env()).has_value());
}

namespace {

std::string inKlammern(std::string s)
{
    std::replace(s.begin(), s.end(), '<', '{');
    std::replace(s.begin(), s.end(), '>', '}');
    return s;
}

// What shows that a file was written: its inode (a replace renames a new file over it), time and bytes.
std::string dateiStand(const std::string& f)
{
    struct stat st {};
    if (::stat(f.c_str(), &st) != 0)
        return "missing";
    return std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + readFile(f);
}

} // namespace

// The user's steps: every operation has run, then a sub-grid was imported into the extracted area.
// A language change rebuilds each window's text in the new language and writes no file: the
// extracted area keeps its imported sub-grid, and no protocol entry or message box appears.
TEST_F(OperationRunTest, LanguageChangeRebuildsEveryTextAndWritesNoFile)
{
    const std::string nested = sample("nested.gsb");
    const GitterGrenzen teil = text2Gitter(grid(nested, 0, 1), false);
    ASSERT_GE(teil.aZeilen.size(), 2u);
    const std::vector<double>& b = teil.aZeilen[1]; // south, north, east, west
    const std::string out = dir / "out.gsb", back = dir / "back.gsa", cut = dir / "cut.gsb", one = dir / "one.gsb";
    struct Fenster {
        Operation op;
        const char* klasse;
        LaufParameter p;
    };
    const std::vector<Fenster> fenster = {
        {Operation::Analyse, "DLGANALYSE", LaufParameter::datei(nested)},
        {Operation::Ascii, "DLGASCII", LaufParameter::paar(sample("nested.gsa"), out)},
        {Operation::Binary, "DLGBINARY", LaufParameter::paar(out, back)},
        {Operation::Extract, "DLGEXTRACT", LaufParameter::gebiet(nested, cut, b[3], b[2], b[1], b[0])},
        {Operation::Export, "DLGEXPORT", LaufParameter::gitter(nested, one, 2)},
        {Operation::Import, "DLGIMPORT", LaufParameter::gitter(sample("simple.gsb"), cut, 1)},
    };
    std::vector<OperationRun> runs;
    std::vector<std::string> texts;
    for (const Fenster& f : fenster) {
        Recorder r;
        runs.emplace_back(f.op);
        ASSERT_EQ(runs.back().aktualisieren(f.p, texte(f.klasse), r.env()), LaufAusgang::Erfolg)
            << f.klasse << " " << (r.events.size() > 2 ? r.events[2] : "");
        texts.push_back(r.feld);
    }
    uint16_t grids = 0;
    ASSERT_NE(getntvgridcount(cut.c_str(), 0, &grids), 0);
    const std::string cutHeader = hdr(cut, 0);
    std::vector<std::string> stand;
    for (const std::string& f : {out, back, cut, one})
        stand.push_back(dateiStand(f));

    state.gcSprache = "tst";
    for (size_t i = 0; i < fenster.size(); ++i) {
        SCOPED_TRACE(fenster[i].klasse);
        Recorder r;
        const auto a = runs[i].spracheNeu(texte(fenster[i].klasse), r.env());
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(*a, LaufAusgang::Erfolg);
        EXPECT_EQ(r.events, (std::vector<std::string>{"timer", "off", "on", "kill"}));
        EXPECT_EQ(r.proto, "");
        EXPECT_TRUE(runs[i].gleicheParameter(fenster[i].p));
        EXPECT_EQ(runs[i].ergebnis(), r.feld);
        if (fenster[i].op == Operation::Extract) {
            // The target's header is read again: it now shows the imported sub-grid.
            const std::string bis = "{EXTRACT 4 #}";
            const size_t n = r.feld.find(bis);
            ASSERT_NE(n, std::string::npos);
            EXPECT_EQ(r.feld.substr(0, n + bis.size()), inKlammern(texts[i]).substr(0, n + bis.size()));
            EXPECT_NE(r.feld.find(cutHeader), std::string::npos);
            EXPECT_EQ(r.feld.find('<'), std::string::npos);
        } else {
            EXPECT_EQ(r.feld, inKlammern(texts[i]));
        }
    }
    std::vector<std::string> danach;
    for (const std::string& f : {out, back, cut, one})
        danach.push_back(dateiStand(f));
    EXPECT_EQ(danach, stand);
    uint16_t gridsDanach = 0;
    ASSERT_NE(getntvgridcount(cut.c_str(), 0, &gridsDanach), 0);
    EXPECT_EQ(gridsDanach, grids);

    // A window whose latest run failed has no text to rebuild: nothing happens, no error box.
    writeFile(dir / "junk.gsb", "no grid");
    OperationRun kaputt(Operation::Analyse);
    Recorder rk;
    ASSERT_EQ(kaputt.aktualisieren(LaufParameter::datei(dir / "junk.gsb"), texte("DLGANALYSE"), rk.env()),
              LaufAusgang::Fehler);
    Recorder rs;
    EXPECT_FALSE(kaputt.spracheNeu(texte("DLGANALYSE"), rs.env()).has_value());
    EXPECT_TRUE(rs.events.empty());
}

// The messages of a conversion name their files: the success text the source at every "#", a
// failed conversion the source (the file the user chose to convert), never the target.
TEST_F(OperationRunTest, ConversionMessagesNameTheirFiles)
{
    const std::string gsa = sample("simple.gsa");
    std::vector<std::string> t = texte("DLGASCII");
    ASSERT_GE(t.size(), 6u);
    t[4] = "<ASCII 5 # and #>";
    auto mit = [](const Recorder& r, const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& e : r.events)
            if (e.rfind(prefix, 0) == 0)
                found.push_back(e);
        return found;
    };

    OperationRun run(Operation::Ascii);
    Recorder r;
    LaufParameter p;
    p.cQuelle = gsa;
    p.cZiel = dir / "ok.gsb";
    ASSERT_EQ(run.aktualisieren(p, t, r.env()), LaufAusgang::Erfolg);
    EXPECT_EQ(mit(r, "success "), (std::vector<std::string>{"success <ASCII 5 " + gsa + " and " + gsa + ">"}));

    // The conversion itself fails (the target's folder is missing): the source is named.
    OperationRun failing(Operation::Ascii);
    Recorder f;
    p.cZiel = dir / "missing/never.gsb";
    EXPECT_EQ(failing.aktualisieren(p, t, f.env()), LaufAusgang::Fehler);
    const std::vector<std::string> errors = mit(f, "ERROR ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("ERROR " + gsa + ":", 0), 0u) << errors[0];
}

// Every operation that writes a file reads the new file's header back; when that read fails after
// the library call succeeded, the run fails and its one error names the file written, not the
// source.
TEST_F(OperationRunTest, AFailedTargetHeaderReadNamesTheTarget)
{
    const std::string nested = sample("nested.gsb");
    const std::string cut = dir / "c.gsb"; // the area cut below writes it; the import goes into it
    const GitterGrenzen teil = text2Gitter(grid(nested, 0, 1), false);
    ASSERT_GE(teil.aZeilen.size(), 2u);
    const std::vector<double>& b = teil.aZeilen[1]; // south, north, east, west
    struct Fall {
        Operation op;
        const char* cls;
        LaufParameter p;
    };
    const std::vector<Fall> faelle = {
        {Operation::Ascii, "DLGASCII", LaufParameter::paar(sample("nested.gsa"), dir / "a.gsb")},
        {Operation::Binary, "DLGBINARY", LaufParameter::paar(nested, dir / "b.gsa")},
        {Operation::Extract, "DLGEXTRACT", LaufParameter::gebiet(nested, cut, b[3], b[2], b[1], b[0])},
        {Operation::Export, "DLGEXPORT", LaufParameter::gitter(nested, dir / "d.gsb", 2)},
        {Operation::Import, "DLGIMPORT", LaufParameter::gitter(sample("simple.gsb"), cut, 1)},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.cls);
        Recorder r;
        LaufUmgebung u = r.env();
        int gelesen = 0;
        u.kopfLesen = [&](const std::string& file, int kind, std::string& text) {
            if (file == f.p.cZiel)
                return false;
            ++gelesen;
            const char* out = nullptr;
            if (getntvheader(file.c_str(), kind, &out) == 0)
                return false;
            text = out ? out : "";
            return true;
        };
        OperationRun run(f.op);
        EXPECT_EQ(run.aktualisieren(f.p, texte(f.cls), u), LaufAusgang::Fehler);
        EXPECT_GT(gelesen, 0) << "the source was read through the same reader";
        EXPECT_TRUE(std::filesystem::exists(f.p.cZiel)) << "the library call itself succeeded";
        std::vector<std::string> errors;
        for (const std::string& e : r.events)
            if (e.rfind("ERROR ", 0) == 0)
                errors.push_back(e);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].rfind("ERROR " + f.p.cZiel + ":", 0), 0u) << errors[0];
        EXPECT_EQ(run.ergebnis(), "");
    }
}
