// Every caption key and text number the tools window, the operation dialogs, the map views and the
// output dialog ask for exists in the German and the English language file, and every help
// keyword they show has its section in both help pages.
#include "foundation/language.h"
#include "foundation/programState.h"
#include "operations/operationRun.h"
#include "tests/common/languageKeys.h"
#include "tests/foundation/tempDir.h"
#include "tools/toolsForm.h"
#include "views/gridArray.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace testsprache;

TEST(LanguageKeys, ToolsWindow)
{
    // The tools layout is read from the source tree, and each of its controls is checked against
    // the language file.
    FormLayout form;
    std::string error;
    std::ifstream in(std::string(MVK_SOURCE_DIR) + "/resources/layouts/dtacalctools_vo.layout");
    std::ostringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(FormLayout::Parse(text.str(), form, error)) << error;
    // An empty control list would let the loop below pass with nothing checked, so a missing or
    // broken layout file fails here.
    ASSERT_FALSE(form.controls.empty());
    for (const LayoutControl& c : form.controls) {
        const FormArt art = toolsFormArt(c);
        // File fields, number fields and icon buttons need no caption key. Frames and notes need
        // no description key.
        const bool caption = art != FormArt::DateiFeld && art != FormArt::NummerFeld && art != FormArt::IconKnopf;
        const bool description = art != FormArt::Rahmen && art != FormArt::Notiz;
        if (caption)
            expectKey("DTACALCTOOLS_CONTROL", c.name + "_C");
        if (description)
            expectKey("DTACALCTOOLS_CONTROL", c.name + "_D");
    }
    // The DTACALCTOOLS section must also hold 27 numbered texts.
    expectTexts("DTACALCTOOLS", 27);
}

TEST(LanguageKeys, DialogsViewsAndOutput)
{
    // Each operation dialog must hold this many numbered texts in the language section named by
    // its cKlasse.
    const std::pair<Operation, int> counts[] = {{Operation::Analyse, 9}, {Operation::Ascii, 7}, {Operation::Binary, 7},
                                                {Operation::Extract, 17}, {Operation::Export, 10},
                                                {Operation::Import, 10}};
    for (auto [op, count] : counts) {
        const std::string cls = operationDaten(op).cKlasse;
        expectTexts(cls, count);
        // Every operation dialog also needs a description for its parameter field and both keys
        // for its help and close buttons.
        expectKey(cls + "_CONTROL", "MLEDATEIPARA_D");
        for (const char* b : {"BUTHILFE", "BUTBEENDEN"}) {
            expectKey(cls + "_CONTROL", std::string(b) + "_C");
            expectKey(cls + "_CONTROL", std::string(b) + "_D");
        }
    }
    // Each of the three map views must hold seven texts and both keys for its help and close
    // buttons.
    for (KartenArt art : {KartenArt::Gitter, KartenArt::Poly, KartenArt::Shift}) {
        const std::string cls = kartenDaten(art).cKlasse;
        expectTexts(cls, 7);
        for (const char* b : {"BUTHILFE", "BUTBEENDEN"}) {
            expectKey(cls + "_CONTROL", std::string(b) + "_C");
            expectKey(cls + "_CONTROL", std::string(b) + "_D");
        }
    }
    // The output dialog needs seven texts and both keys for each of its three buttons.
    expectTexts("DLGFENOUT", 7);
    for (const char* b : {"SELECTHILFE", "SELECTABBRECHEN", "SELECTWEITER"}) {
        expectKey("DLGFENOUT_CONTROL", std::string(b) + "_C");
        expectKey("DLGFENOUT_CONTROL", std::string(b) + "_D");
    }
}

TEST(LanguageKeys, GermanFileDecodesThroughItsCodePage)
{
    resetProgramState();
    // The table from kLang is loaded and German chosen, so the umlauts below show that the German
    // file's text arrives decoded.
    state.gaSprachen = spracheTabelleLaden(kLang);
    state.gcSprache = "ger";
    std::vector<ControlText> t = getSprachFileControl("DTACALCTOOLS", {"SLEEXTRACTSOUTH", "BUTBINARYCREATE"});
    EXPECT_EQ(t[0].cCaption, "Süden");
    EXPECT_EQ(t[1].cDescription, "Wählt den Namen der neuen ASCII-NTv2-Datei");
    std::vector<std::string> texte = getSprachFileText("DTACALCTOOLS");
    EXPECT_EQ(texte[6], "NTv2-Datei gewählt: #");
    EXPECT_EQ(texte[25], "Die Nummer des Teilgitters muss zwischen 1 und 999 liegen.");
    // Changing gcSprache alone makes the next call read the English texts, with no reload of the
    // table.
    state.gcSprache = "eng";
    EXPECT_EQ(getSprachFileText("CAWSHIFT")[5], "cells");
    // The singular of each map's counts, for a count of one.
    EXPECT_EQ(getSprachFileText("CAWGITTER")[7], "grid");
    EXPECT_EQ(getSprachFileText("CAWPOLY")[8], "mesh");
    EXPECT_EQ(getSprachFileText("CAWSHIFT")[8], "cell");
    state.gcSprache = "ger";
    EXPECT_EQ(getSprachFileText("CAWPOLY")[8], "Masche");
    // The reset keeps the language choice from leaking into later tests.
    resetProgramState();
}

TEST(LanguageKeys, HelpKeywords)
{
    // The three fixed keywords are joined by the help keyword of every operation.
    std::vector<std::string> keys = {"a_morvaskel", "a_auswahldrucken", "a_auswahlspeichern"};
    for (const OperationDaten& d : operationen())
        keys.push_back(d.cHilfe);
    for (const char* f : {"morvaskel_d.html", "morvaskel_e.html"}) {
        const std::string page = readFile(kHelp + f);
        for (const std::string& k : keys)
            EXPECT_NE(page.find("id=\"" + k + "\""), std::string::npos) << f << " " << k;
    }
}
