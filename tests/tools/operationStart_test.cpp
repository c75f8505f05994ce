// Start checks, stop request, and the bounds fields' keystroke filter and normalisation.
#include "foundation/programState.h"
#include "tools/operationStart.h"
#include "toolsTestSupport.h"

#include <gtest/gtest.h>
#include <map>

namespace {

// Wraps pruefeStart with a field reader over the map: a name not in the map reads as an empty
// string, so each case lists only the fields it fills.
StartPruefung start(Operation op, std::map<std::string, std::string> fields)
{
    return pruefeStart(
        op, [&](const std::string& name) { return fields.count(name) ? fields[name] : std::string(); },
        markerTexte({22}));
}

} // namespace

TEST(OperationStart, ChecksInOrderAndArguments)
{
    // One-file operation without a file: notice 11.
    StartPruefung p = start(Operation::Analyse, {});
    EXPECT_FALSE(p.lOk);
    // Box 2 is a notice here; the bounds case below shows box 1, an error.
    EXPECT_EQ(p.nBox, 2);
    EXPECT_EQ(p.cMeldung, "T11");
    // Two-file operation with one blank field: notice 10.
    p = start(Operation::Ascii, {{"SLEASCIIASCDATEI", "/a.gsa"}, {"SLEASCIIBINDATEI", "  "}});
    EXPECT_EQ(p.cMeldung, "T10");
    p = start(Operation::Binary, {{"SLEBINARYBINDATEI", "/a.gsb"}, {"SLEBINARYASCDATEI", "/b.gsa"}});
    EXPECT_TRUE(p.lOk);
    EXPECT_EQ(p.parameter.cQuelle, "/a.gsb");
    EXPECT_EQ(p.parameter.cZiel, "/b.gsa");

    // Sub-grid number 0 (or empty) comes first, also with empty file fields.
    EXPECT_EQ(start(Operation::Export, {{"SLEEXPORTGITTER", ""}}).cMeldung, "T26");
    EXPECT_EQ(start(Operation::Import, {{"SLEIMPORTGITTER", "0"}}).cMeldung, "T26");
    p = start(Operation::Import,
              {{"SLEIMPORTGITTER", "12"}, {"SLEIMPORTQUELLDATEI", "/q"}, {"SLEIMPORTZIELDATEI", "/z"}});
    EXPECT_TRUE(p.lOk);
    EXPECT_EQ(p.parameter.nGitter, 12);

    // Bad bounds together with an empty file field: only the bounds error.
    p = start(Operation::Extract, {{"SLEEXTRACTWEST", "Westen"}, {"SLEEXTRACTEAST", "Osten"},
                                 {"SLEEXTRACTNORTH", "Norden"}, {"SLEEXTRACTSOUTH", "Süden"}});
    EXPECT_EQ(p.nBox, 1);
    // The words read as 0, so all four bounds are 0, which the bounds table maps to code 22.
    EXPECT_EQ(p.cMeldung, "T22 0.1 #");
    p = start(Operation::Extract, {{"SLEEXTRACTWEST", "5"}, {"SLEEXTRACTEAST", "15.5"}, {"SLEEXTRACTNORTH", "55"},
                                 {"SLEEXTRACTSOUTH", "47"}, {"SLEEXTRACTAKTDATEI", "/s"},
                                 {"SLEEXTRACTNEWDATEI", "/t"}});
    EXPECT_TRUE(p.lOk);
    EXPECT_DOUBLE_EQ(p.parameter.fWest, 5);
    EXPECT_DOUBLE_EQ(p.parameter.fOst, 15.5);
    EXPECT_DOUBLE_EQ(p.parameter.fNord, 55);
    EXPECT_DOUBLE_EQ(p.parameter.fSued, 47);
}

// Codes: 21 for a bound beyond ±180 or ±90, or west above east or south above north; 22 for a span
// too narrow, as 0.05 or 0; 0 otherwise, a span of exactly 0.1 passing. {10, 5} gives 21, not 22:
// the order is judged before the width.
TEST(OperationStart, BoundsTable)
{
    struct Row {
        double w, e, n, s;
        int expect;
    } rows[] = {
        {-180, 180, 90, -90, 0}, {180.5, 181, 10, 0, 21}, {10, 5, 10, 0, 21},   {10, 10.05, 10, 0, 22},
        {0, 0, 0, 0, 22},        {10, 10.1, 50, 49.9, 0}, {0, 10, 91, 0, 21},   {0, 10, 10, 11, 21},
        {5, 5, 10, 0, 22},       {-181, 0, 1, 0, 21},     {0, 1, -90, -90, 22}, {0, 1, 0.1, 0, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(pruefeGrenzen(r.w, r.e, r.n, r.s), r.expect) << r.w << " " << r.e << " " << r.n << " " << r.s;
}

// glStop is set, and true returned, only with glBusy set and the argument true; the other two
// cases leave glStop false. The closing reset keeps glBusy from reaching later tests.
TEST(OperationStart, StopOnlyWhileBusyAndWindowExists)
{
    resetProgramState();
    EXPECT_FALSE(stopAnfordern(true));
    EXPECT_FALSE(state.glStop);
    state.glBusy = true;
    EXPECT_FALSE(stopAnfordern(false));
    EXPECT_FALSE(state.glStop);
    EXPECT_TRUE(stopAnfordern(true));
    EXPECT_TRUE(state.glStop);
    resetProgramState();
}

// Only the character just before the caret is judged: in "Sü" at caret 1 the S goes and the ü
// stays. A comma there becomes a dot, a second separator or a sign after the start is dropped, and
// the caret moves back by what was removed. A multibyte character counts whole: "Süden" at caret 2
// loses both bytes of ü and the caret goes to 1.
TEST(OperationStart, KeystrokeFilterTable)
{
    struct Row {
        const char* text;
        int caret;
        const char* result;
        int caretAfter;
    } rows[] = {
        {"1", 1, "1", 1},      {"1,", 2, "1.", 2},     {"1.5", 3, "1.5", 3},  {"1.5.", 4, "1.5", 3},
        {"1.5,", 4, "1.5", 3}, {"-", 1, "-", 1},       {"+", 1, "+", 1},      {"1-", 2, "1", 1},
        {",", 1, "", 0},       {".", 1, ".", 1},       {"a", 1, "", 0},       {"12x3", 3, "123", 2},
        {"", 0, "", 0},        {"Süden", 2, "Sden", 1}, {"Sü", 1, "ü", 0},   {"1.2", 2, "1.2", 2},
    };
    for (const Row& r : rows) {
        EditFilter f = filterGrenzenTaste(r.text, r.caret);
        EXPECT_EQ(f.cText, r.result) << r.text << " @" << r.caret;
        EXPECT_EQ(f.nCaret, r.caretAfter) << r.text << " @" << r.caret;
    }
    // Typing 1, a comma and 5 gives 1.5.
    std::string t;
    // Each keystroke is appended and filtered with the caret at the end, as typing does, so the
    // comma is a dot before the 5 arrives.
    for (char c : std::string("1,5")) {
        t += c;
        t = filterGrenzenTaste(t, static_cast<int>(t.size())).cText;
    }
    EXPECT_EQ(t, "1.5");
}

TEST(OperationStart, NormalisationTable)
{
    // A number gets at least one decimal and loses trailing zeros, a comma reads as a dot, and a
    // non-number becomes 0.0; empty or blank text is returned as it is.
    EXPECT_EQ(normiereGrenzenText("12"), "12.0");
    EXPECT_EQ(normiereGrenzenText("7,50"), "7.5");
    EXPECT_EQ(normiereGrenzenText("Westen"), "0.0");
    EXPECT_EQ(normiereGrenzenText(""), "");
    EXPECT_EQ(normiereGrenzenText("  "), "  ");
    EXPECT_EQ(normiereGrenzenText("-6.250"), "-6.25");
    EXPECT_EQ(gitterNummer("999"), 999);
    // An empty sub-grid field counts as 0, which the start check refuses with T26.
    EXPECT_EQ(gitterNummer(""), 0);
}
