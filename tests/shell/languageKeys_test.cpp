// Every menu key, control caption and text number the shell and its dialogs ask for exists in the
// German and the English language file, and every help keyword they show has its section in both
// help pages.
#include "shellFixture.h"

#include "foundation/iniFunc.h"
#include "platform/gui/formLayout.h"

namespace {

const std::string kLang = std::string(MVK_SOURCE_DIR) + "/resources/lang/";
const std::string kHelp = std::string(MVK_SOURCE_DIR) + "/resources/help/";

void expectKey(const std::string& section, const std::string& key)
{
    for (const char* f : {"mvk_ger.lng", "mvk_eng.lng"})
        EXPECT_FALSE(getIniString(section, key, kLang + f, 1000).empty()) << f << " [" << section << "] " << key;
}

void expectTexts(const std::string& cls, int count)
{
    char key[32];
    for (int n = 1; n <= count; ++n) {
        std::snprintf(key, sizeof key, "STRING_%03d", n);
        expectKey(cls + "_STRING", key);
    }
}

TEST_F(ShellTest, LanguageFilesHoldEveryKeyOfTheShellAndItsDialogs)
{
    starte();
    for (const MenueZeile& z : shell->aMenue()) {
        if (z.lSeparator)
            continue;
        expectKey("WINSHELL_MENUE", z.cEvent + "_C");
        expectKey("WINSHELL_MENUE", z.cEvent + "_D");
    }
    expectTexts("WINSHELL", 19);
    expectTexts("DLGMSG", 3);
    expectTexts("DLGSPRACHE", 3);
    expectTexts("DLGEDITOR", 7);
    expectTexts("DLGFARBEN", 6);
    expectTexts("DLGURHEBER", 17);
    // The buttons' captions and descriptions of every dialog.
    const std::pair<const char*, const char*> forms[] = {
        {"DLGCHOOSE_VO", "DLGSPRACHE"}, {"DLGEDITOR_VO", "DLGEDITOR"}, {"DLGFARBEN_VO", "DLGFARBEN"}, {"DLGURHEBER_VO", "DLGURHEBER"}};
    for (auto [form, cls] : forms) {
        FormLayout layout;
        std::string error;
        ASSERT_TRUE(FormLayout::Load(form, layout, error)) << error;
        for (const LayoutControl& c : layout.controls)
            if (c.className == "PushButton") {
                expectKey(std::string(cls) + "_CONTROL", c.name + "_C");
                expectKey(std::string(cls) + "_CONTROL", c.name + "_D");
            }
    }
    for (const char* f : {"morvaskel_d.html", "morvaskel_e.html"}) {
        const std::string page = readFile(kHelp + f);
        for (const char* k : {"a_morvaskel", "a_farbeinstellung", "a_editoreinstellung", "a_spracheauswahl", "HelpContents", "HelpIndex"})
            EXPECT_NE(page.find(std::string("id=\"") + k + "\""), std::string::npos) << f << " " << k;
    }
}

} // namespace
