// Tools window rules: web pages, the controls usable during a run, the field table against the
// layout and the file choices, bounds fields after a language change, placement in the shell.
#include "platform/gui/formLayout.h"
#include "tools/fileChoice.h"
#include "tools/formFelder.h"
#include "tools/toolsForm.h"
#include "tools/toolsWindowData.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {
std::string toolsFormText()
{
    std::ifstream in(std::string(MVK_SOURCE_DIR) + "/resources/layouts/dtacalctools_vo.layout");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(ToolsWindowData, WebPagesByLanguage)
{
    EXPECT_EQ(webAdresse("BUTONLINEINFO", "ger").substr(webAdresse("BUTONLINEINFO", "ger").size() - 12), "p_mvka_d.htm");
    for (const char* lang : {"eng", "fra", "GER", ""}) {
        const std::string a = webAdresse("BUTHELMERT", lang);
        EXPECT_EQ(a.substr(a.size() - 12), "t_1808_e.htm") << lang;
    }
    EXPECT_NE(webAdresse("BUTGAUSS", "ger").find("t_1512_d.htm"), std::string::npos);
    EXPECT_NE(webAdresse("BUTICON", "eng").find("t_them_e.htm"), std::string::npos);
    EXPECT_NE(webAdresse("BUTDOWNLOAD", "eng").find("t_ntv2_e.htm"), std::string::npos);
    EXPECT_NE(webAdresse("BUTMERCATOR", "ger").find("t_1807_d.htm"), std::string::npos);
    EXPECT_EQ(webAdresse("BUTHILFE", "ger"), "");
}

TEST(ToolsWindowData, ListsNameControlsOfTheForm)
{
    FormLayout form;
    std::string error;
    ASSERT_TRUE(FormLayout::Parse(toolsFormText(), form, error)) << error;
    auto known = [&form](const std::string& name) {
        for (const LayoutControl& c : form.controls)
            if (name == c.name)
                return true;
        return false;
    };
    for (const std::string& n : immerAktiveControls())
        EXPECT_TRUE(known(n)) << n;
    // Ids 100 to 171, each once, in id order (the tab order).
    int id = 100;
    for (const LayoutControl& c : form.controls)
        EXPECT_EQ(c.id, id++);
    EXPECT_EQ(id, 172);
}

// The field table and the layout describe the same edit fields: each edit of the layout has its
// row and its style words agree with the row's kind; each row names an edit of the layout.
TEST(ToolsWindowData, FieldTableMatchesTheLayoutsEditFields)
{
    FormLayout form;
    std::string error;
    ASSERT_TRUE(FormLayout::Parse(toolsFormText(), form, error)) << error;
    size_t edits = 0;
    for (const LayoutControl& c : form.controls) {
        if (c.className != "SingleLineEdit")
            continue;
        ++edits;
        const FormFeld* f = formFeld(c.name);
        ASSERT_NE(f, nullptr) << c.name;
        EXPECT_EQ(c.HasStyle("readonly"), f->art == FeldArt::Datei) << c.name;
        EXPECT_EQ(c.HasStyle("number"), f->art == FeldArt::Nummer) << c.name;
        EXPECT_EQ(toolsFormArt(c), f->art == FeldArt::Datei    ? FormArt::DateiFeld
                                   : f->art == FeldArt::Nummer ? FormArt::NummerFeld
                                                               : FormArt::GrenzenFeld)
            << c.name;
    }
    EXPECT_EQ(edits, formFelder().size());
    EXPECT_EQ(formFeld("BUTANALYSEOPEN"), nullptr);
    EXPECT_FALSE(istFeld("SLEEXPORTGITTER", FeldArt::Grenze));
    EXPECT_TRUE(istFeld("SLEEXTRACTSOUTH", FeldArt::Grenze));
}

// Every file field has exactly one file choice that fills it, and every operation's start reads
// one source, at most one target and, for the extraction, the four bounds.
TEST(ToolsWindowData, EveryFileFieldHasOneChoiceAndEveryStartItsFields)
{
    std::map<std::string, int> choices;
    for (const auto* table : {&ntv2DateiFelder(), &zielDateiFelder()})
        for (const DateiFeld& d : *table) {
            const FormFeld* f = dateiFormFeld(d.pDatei);
            ASSERT_NE(f, nullptr) << d.cMethode;
            EXPECT_EQ(f->art, FeldArt::Datei);
            // A target choice fills the field a start hands on as its target (the import's
            // target is an existing file, chosen as one).
            if (d.cVorschlag != nullptr) {
                EXPECT_EQ(f->pDateiParameter, &LaufParameter::cZiel) << d.cMethode;
            }
            ++choices[f->cName];
        }
    size_t files = 0;
    for (const FormFeld& f : formFelder())
        if (f.art == FeldArt::Datei) {
            ++files;
            EXPECT_EQ(choices[f.cName], 1) << f.cName;
        }
    EXPECT_EQ(files, 14u);
    for (const OperationDaten& d : operationen()) {
        std::map<FeldArt, int> kinds;
        int sources = 0;
        for (const FormFeld& f : formFelder())
            if (f.op == d.op) {
                ++kinds[f.art];
                sources += f.pDateiParameter == &LaufParameter::cQuelle;
            }
        EXPECT_EQ(sources, 1) << d.cId;
        EXPECT_EQ(kinds[FeldArt::Datei], d.nHinweis == 11 ? 1 : 2) << d.cId;
        EXPECT_EQ(kinds[FeldArt::Grenze], d.op == Operation::Extract ? 4 : 0) << d.cId;
        EXPECT_EQ(kinds[FeldArt::Nummer], d.op == Operation::Export || d.op == Operation::Import ? 1 : 0) << d.cId;
    }
}

TEST(ToolsWindowData, BoundsFieldAfterLanguageChange)
{
    EXPECT_EQ(grenzenFeldNachSprache("", "West"), "West");
    EXPECT_EQ(grenzenFeldNachSprache("0.0", "West"), "West");
    EXPECT_EQ(grenzenFeldNachSprache("Westen", "West"), "West");
    EXPECT_EQ(grenzenFeldNachSprache("0", "West"), "West");
    EXPECT_EQ(grenzenFeldNachSprache("12.5", "West"), "12.5");
    EXPECT_EQ(grenzenFeldNachSprache("-0.5", "West"), "-0.5");
    Platz p = toolsPlatz(1000, 700, 20);
    EXPECT_EQ(p.y, 20);
    EXPECT_EQ(p.height, 680);
    EXPECT_EQ(p.width, 1000);
}
