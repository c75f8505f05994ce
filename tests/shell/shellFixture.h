// The shell tests' set-up: a temporary user folder, the program's language files and dialog
// layouts from the source tree, no start pause, English as the user's language, and the recording
// seams (message boxes, sounds, desktop, help).
#pragma once

#include "foundation/programState.h"
#include "foundation/settings.h"
#include "platform/gui/formWindow.h"
#include "platform/gui/helpDisplay.h"
#include "platform/gui/messageBox.h"
#include "platform/gui/shellOpen.h"
#include "platform/gui/timerClock.h"
#include "platform/sys/sound.h"
#include "shell/dlgMsg.h"
#include "shell/winShell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Holds one newly made, uniquely named folder under the system temporary directory for the life of
// the object, and removes it with all its contents when the object goes.
class TempFolder {
public:
    TempFolder()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "mvk_shell_XXXXXX").string();
        // mkdtemp replaces the six X's of the template in place in tmpl's buffer and creates that
        // folder.
        _path = ::mkdtemp(tmpl.data());
        // The trailing slash lets callers append file and folder names directly, as ini() and
        // SetUp do.
        _path += "/";
    }
    ~TempFolder()
    {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(_path, ec);
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// Reads in binary mode, so "\r\n" line ends come back unchanged for comparison with the golden
// files.
inline std::string readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    // The temporary stream truncates the file and writes it in binary mode, so "\r\n" in a test's
    // settings text reaches the file as given.
    std::ofstream(path, std::ios::binary) << text;
}

// One recorded call of a test window or of the tools window.
using Protokoll = std::vector<std::string>;

// A tool window as the operation dialogs and views are: a free window that registers itself and
// leaves the registry when it closes.
class TestWerkzeug : public WerkzeugFenster {
public:
    // With a shell present and register_ true, the window registers under "mvk_" + name (the
    // registry row's cName) at the given level; the shell's broadcasts filter by that level.
    TestWerkzeug(Protokoll& log, std::string name, std::string id, int level = 1, bool register_ = true)
        : _log(log), _name(std::move(name)), _id(std::move(id))
    {
        _window = std::make_unique<ChildAppWindow>(nullptr);
        _window->Size(SIZE{300, 200});
        if (register_ && state.goWinShell != nullptr)
            state.goWinShell->registerChild(this, _id, level, "mvk_" + _name, 1);
    }
    // Leaving the registry here means a window going out of scope leaves no entry behind; the
    // shell removes nothing for a window it does not hold.
    ~TestWerkzeug() override
    {
        if (state.goWinShell != nullptr)
            state.goWinShell->removeChild(this);
    }
    Window* fenster() override { return _window.get(); }
    // The shell's Exit calls this for each registered window; it logs the call, leaves the
    // registry and hides the window.
    void butBeenden() override
    {
        _log.push_back(_name + ":BUTBEENDEN");
        if (state.goWinShell != nullptr)
            state.goWinShell->removeChild(this);
        _window->Hide();
    }
    void sprache() override { _log.push_back(_name + ":SPRACHE"); }
    void tooltipNeu() override { _log.push_back(_name + ":TOOLTIPNEU"); }
    void farbenNeu() override { _log.push_back(_name + ":FARBENNEU"); }
    void profilSichern() override { _log.push_back(_name + ":PROFILSICHERN"); }

private:
    // Shared with the other test windows so one log shows the order of calls across them; it must
    // outlive this window.
    Protokoll& _log;
    std::string _name;
    std::string _id;
    std::unique_ptr<ChildAppWindow> _window;
};

// The tools window as the shell sees it: it records the calls and, on SPRACHE, what the shell's
// Program menu reads at that moment.
class TestTools : public DtaCalcToolsDienste {
public:
    explicit TestTools(Protokoll& log) : _log(log) {}
    // No window of its own; ToolsWithWindow returns one to receive the shell's forwarded messages.
    Window* fenster() override { return nullptr; }
    // Counted rather than logged, since resizing can call it any number of times.
    void groessenNeu() override { ++groessen; }
    void sprache() override
    {
        // Reading the caption at this moment shows whether the shell had already relabelled its
        // menu before telling the tools window.
        const std::string caption = state.goWinShell
                                        ? state.goWinShell->menueText("MENUE1_1_1")
                                        : std::string();
        _log.push_back("tools:SPRACHE " + caption);
    }
    void tooltipNeu() override { _log.push_back("tools:TOOLTIPNEU"); }
    void farbenNeu() override { _log.push_back("tools:FARBENNEU"); }
    void butEditProtoDatei() override { _log.push_back("tools:BUTEDITPROTODATEI"); }
    void menueStart(const std::string& id) override { _log.push_back("tools:START " + id); }
    int groessen = 0;

private:
    Protokoll& _log;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset first, so the paths and seams below are set on the program's defaults.
        resetProgramState();
        state.gcUserPfad = _user.path();
        state.gcIniPfad = _user.path();
        state.gcProgPfad = std::string(MVK_SOURCE_DIR) + "/resources/lang/";
        std::filesystem::create_directories(_user.path() + "UserData");
        SetLayoutFolder(std::string(MVK_SOURCE_DIR) + "/resources/layouts/");
        WinShell::setPauseSleep([](int) {});
        WinShell::setLanguageIds([] { return 0x09u; }, [] { return 0x09u; });
        // Each box's text is recorded and the box answers with answer, which a test sets before
        // the call that asks.
        SetMessageBoxDriver([this](const MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return answer;
        });
        SetSoundSink([this](const std::string& name) {
            sounds.push_back(name);
            return true;
        });
        SetDesktopOpenHandler([this](const std::string& target) {
            opened.push_back(target);
            return true;
        });
        SetHelpViewerSink([this](const std::string& file, const std::string& keyword) {
            // Only the file name is kept, so expectations do not depend on where the source tree
            // lies.
            help.push_back(std::filesystem::path(file).filename().string() + "#" + keyword);
        });
    }
    void TearDown() override
    {
        // The tools are dropped and the shell destroyed before the seams are cleared, so whatever
        // the shell does as it goes still reaches the recording sinks.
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

    // Builds and shows the shell as the start method does.
    void starte()
    {
        shell = std::make_unique<WinShell>(nullptr);
        shell->Show();
    }
    std::string ini() const { return _user.path() + "morvaskel.ini"; }
    const std::string& userPfad() const { return _user.path(); }

    std::unique_ptr<WinShell> shell;
    std::vector<std::string> boxes;
    std::vector<std::string> sounds;
    std::vector<std::string> opened;
    std::vector<std::string> help;
    // Yes by default, so the exit question lets the shell close unless a test sets IDNO.
    int answer = IDYES;

private:
    TempFolder _user;
};
