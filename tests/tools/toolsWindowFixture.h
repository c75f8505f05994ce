// The tools-window tests' set-up: the shell's test set-up (temporary user folder, language files
// and layouts of the source tree, recording seams), the geodetic library, every remembered folder
// and the protocol in the temporary folder, and the tools window over the shell. Files are chosen
// through the file-dialog driver as the user would choose them.
#pragma once

#include "foundation/programState.h"
#include "platform/gui/formWindow.h"
#include "platform/gui/helpDisplay.h"
#include "platform/gui/messageBox.h"
#include "platform/gui/shellOpen.h"
#include "platform/gui/standardDialogs.h"
#include "platform/gui/timerClock.h"
#include "platform/sys/sound.h"
#include "shell/dlgMsg.h"
#include "shell/winShell.h"
#include "tests/foundation/tempDir.h"
#include "tools/dtaCalcTools.h"

#include "pravix.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

class ToolsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetProgramState();
        state.gcUserPfad = _user.path();
        state.gcIniPfad = _user.path();
        state.gcProgPfad = std::string(MVK_SOURCE_DIR) + "/resources/lang/";
        std::filesystem::create_directories(_user.path() + "UserData");
        SetLayoutFolder(std::string(MVK_SOURCE_DIR) + "/resources/layouts/");
        WinShell::setPauseSleep([](int) {});
        WinShell::setLanguageIds([] { return 0x09u; }, [] { return 0x09u; });
        SetMessageBoxDriver([this](const MessageBoxRequest& r) {
            boxes.push_back(r.text);
            boxOwners.push_back(r.owner);
            return answer;
        });
        SetSoundSink([this](const std::string& name) {
            sounds.push_back(name);
            if (beiTon)
                beiTon(name);
            return true;
        });
        SetDesktopOpenHandler([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
        SetHelpViewerSink([this](const std::string& file, const std::string& keyword) {
            help.push_back(std::filesystem::path(file).filename().string() + "#" + keyword);
        });
        setdllinit();
        state.gcPfadProto = userPfad();
        for (const auto& k : ProgramState::pfadKeys())
            if (std::string(k.key) != "PfadProto")
                state.*k.member = userPfad() + "UserData/";
        shell = std::make_unique<WinShell>(nullptr);
        shell->Show();
        tools = std::make_unique<DtaCalcTools>(shell.get());
        tools->Show();
        sounds.clear();
        boxes.clear();
    }
    void TearDown() override
    {
        SetFileDialogDriver(nullptr);
        state.glBusy = false;
        if (shell)
            shell->fenFensterSchliessen();
        ProcessPendingMessages();
        tools.reset();
        ProcessPendingMessages();
        WinShell::setTools(nullptr);
        shell.reset();
        WinShell::setPauseSleep(nullptr);
        SetMessageBoxDriver(nullptr);
        SetSoundSink(nullptr);
        SetDesktopOpenHandler(nullptr);
        SetHelpViewerSink(nullptr);
        SetModalDialogDriver(nullptr);
        TimerClock::UseManual(false);
        resetProgramState();
    }
    const std::string& userPfad() const { return _user.path(); }

    // A file chosen with the button's file dialog (open or save), as the user would.
    void waehle(const std::string& button, const std::string& path)
    {
        SetFileDialogDriver([path](FileDialogView& v) {
            v.Choose({path});
            v.Accept();
            if (v.IsOpen())
                v.Reject();
        });
        tools->button(button)->Click();
        SetFileDialogDriver(nullptr);
    }
    std::string feld(const std::string& name) const { return tools->control(name)->TextValue(); }
    void setze(const std::string& name, const std::string& text) { tools->control(name)->TextValue(text); }
    std::string protokoll() const { return readFile(Protokoll::pfad()); }
    std::string sample(const std::string& name) const
    {
        return std::string(MVK_SOURCE_DIR) + "/resources/samples/" + name;
    }
    std::string user(const std::string& name) const { return userPfad() + "UserData/" + name; }
    // A new user's first runs: the nested and simple samples copied into the user folder as n.gsb and
    // s.gsb, the nested ASCII sample converted into a2b.gsb, an area of n.gsb cut into cut.gsb and the
    // sub-grid of s.gsb imported into it.
    void konvertiereSchneideImportiere()
    {
        writeFile(user("n.gsb"), readFile(sample("nested.gsb")));
        writeFile(user("s.gsb"), readFile(sample("simple.gsb")));
        waehle("BUTASCIIOPEN", sample("nested.gsa"));
        waehle("BUTASCIICREATE", user("a2b.gsb"));
        tools->button("BUTASCIISTART")->Click();
        waehle("BUTEXTRACTOPEN", user("n.gsb"));
        waehle("BUTEXTRACTCREATE", user("cut.gsb"));
        setze("SLEEXTRACTWEST", "10.5");
        setze("SLEEXTRACTEAST", "12.5");
        setze("SLEEXTRACTSOUTH", "46.5");
        setze("SLEEXTRACTNORTH", "48.5");
        tools->button("BUTEXTRACTSTART")->Click();
        waehle("BUTIMPORTOPENZIEL", user("cut.gsb"));
        waehle("BUTIMPORTOPENQUELL", user("s.gsb"));
        setze("SLEIMPORTGITTER", "1");
        tools->button("BUTIMPORTSTART")->Click();
    }
    size_t anzahl(const std::string& sound) const { return static_cast<size_t>(std::count(sounds.begin(), sounds.end(), sound)); }
    // The text a message box shows, without the line breaks its wrapping added.
    // The texts handed to the message service. The boxes lay them out for their width, which breaks
    // lines at blanks and shortens words wider than a line (a long path), so their controls are no
    // place to compare whole texts.
    std::string fehlerText() const { return state.goDlgMsg->getFehler(); }
    std::string hinweisText() const { return state.goDlgMsg->getHinweis(); }
    std::string erfolgText() const { return state.goDlgMsg->getErfolg(); }
    // The names of the enabled controls of the tools window, in id order.
    std::vector<std::string> aktiv() const
    {
        std::vector<std::string> r;
        for (Control* c : tools->controls())
            if (c->IsEnabled())
                r.push_back(c->NameSym());
        return r;
    }

    TempDir _user;
    std::unique_ptr<WinShell> shell;
    std::unique_ptr<DtaCalcTools> tools;
    std::vector<std::string> boxes;
    std::vector<HWND> boxOwners; // the owner window of each modal box
    std::vector<std::string> sounds;
    std::vector<std::string> opened;
    std::vector<std::string> help;
    std::function<void(const std::string&)> beiTon; // runs inside a message's sound (during a run)
    int answer = IDYES;
};
