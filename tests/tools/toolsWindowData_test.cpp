// Tools window rules: web pages, the controls usable during a run, reset lists, bounds fields
// after a language change, placement in the shell.
#include "platform/gui/formLayout.h"
#include "tools/toolsWindowData.h"

#include <gtest/gtest.h>

#include <fstream>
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
    for (const auto* list : {&immerAktiveControls(), &dateiFelderReset(), &grenzenFelderReset(), &nummerFelder()})
        for (const std::string& n : *list)
            EXPECT_TRUE(known(n)) << n;
    EXPECT_EQ(dateiFelderReset().size(), 14u);
    // Ids 100 to 171, each once, in id order (the tab order).
    int id = 100;
    for (const LayoutControl& c : form.controls)
        EXPECT_EQ(c.id, id++);
    EXPECT_EQ(id, 172);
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
