// Every menu key, control caption and text number the shell and its dialogs ask for exists in the
// German and the English language file, and every help keyword they show has its section in both
// help pages.
#include "shellFixture.h"

#include "tests/common/languageKeys.h"
#include "platform/gui/formLayout.h"

namespace {

using namespace testsprache;

TEST_F(ShellTest, LanguageFilesHoldEveryKeyOfTheShellAndItsDialogs)
{
    starte();
    for (const MenueZeile& z : shell->aMenue()) {
        if (z.lSeparator)
            continue;
        expectKey("WINSHELL_MENUE", z.cEvent + "_C");
        expectKey("WINSHELL_MENUE", z.cEvent + "_D");
    }
    expectTexts("WINSHELL", 25);
    expectTexts("DLGMSG", 3);
    expectTexts("DLGSPRACHE", 3);
    expectTexts("DLGEDITOR", 8);
    expectTexts("DLGFARBEN", 6);
    expectTexts("DLGURHEBER", 17);
    expectTexts("ORDNERWAHL", 2); // the folder choice's warnings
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
