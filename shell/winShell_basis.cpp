// The shell window: construction, start pause and start picture, window events and shutdown.
#include "shell/winShell.h"

#include "foundation/appStart.h"
#include "foundation/resources.h"
#include "foundation/settings.h"
#include "platform/gdi/gdi.h"
#include "platform/gui/application.h"
#include "platform/gui/controls.h"
#include "platform/gui/messageBox.h"
#include "platform/gui/printing.h"
#include "platform/gui/winapi.h"
#include "platform/sys/profile.h"
#include "shell/dlgMsg.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

DtaCalcToolsDienste* g_tools = nullptr;
std::function<void(int)> g_sleep;

void setzeIcon(Window& w)
{
    IcoAppVo icon;
    if (!icon.isValid())
        return;
    w.SetIconData(icon.data());
}

} // namespace

void WinShell::setTools(DtaCalcToolsDienste* tools) { g_tools = tools; }
DtaCalcToolsDienste* WinShell::tools() { return g_tools; }
void WinShell::setPauseSleep(std::function<void(int)> sleep) { g_sleep = std::move(sleep); }

WinShell::WinShell(App* app) : GTopAppWindow(nullptr), _pApp(app)
{
    // 2. The program's one shell.
    state.goWinShell = this;
    // 3. Icon.
    setzeIcon(*this);
    // 4. The shared printing device (the default printer).
    _oDrucker = std::make_unique<PrintingDevice>();
    state.goDrucker = _oDrucker.get();
    // 5. Status bar with the day's date (written once) and the clock.
    _oStatus = std::make_unique<StatusBar2>(this);
    SetWindowStatusBar(*this, _oStatus.get());
    _oStatus->SetMessage("", 1);
    _oStatus->AddItem("SB_DATE", 65);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    _oStatus->SetText(datumText(local), "SB_DATE");
    _oStatus->DisplayTime(true);
    _oStatus->ErrorMessageBeep = false;
    _oStatus->TimeOut = 7;
    // 6. No maximise box.
    EnableMaxBox(false);
    // 7. The registry starts empty.
    winInit();
    // 8. Default size.
    _nStandardBreite = 796;
    _nStandardHoehe = 678;
    // 9. and 10. Language table, then the settings (placement and language).
    sprachenLaden();
    profilLaden();
    // 11. The message service.
    _oDlgMsg = std::make_unique<DlgMsg>();
    state.goDlgMsg = _oDlgMsg.get();
    // 12. to 14. Menu table, menu bar (hot keys on every item), check marks.
    befehle();
    setMenueItems();
    _oMenue = std::make_unique<MenuExtra>(this, _aMenue, 0, std::vector<MenueTextSatz>{}, std::nullopt, std::nullopt, 2);
    menueShell();
    // 15. Texts, caption, menu captions, help viewer.
    sprache();
    // 16.
    _lFensterIkonisiert = false;
}

WinShell::~WinShell()
{
    if (_oDlgMsg)
        _oDlgMsg->destroy();
    if (state.goDlgMsg == _oDlgMsg.get())
        state.goDlgMsg = nullptr;
    if (state.goDrucker == _oDrucker.get())
        state.goDrucker = nullptr;
    if (state.goWinShell == this)
        state.goWinShell = nullptr;
    // The colour brushes made when the settings were read: the close path frees them, a shell
    // destroyed without closing frees them here.
    for (HBRUSH& b : state.gaPinsel) {
        if (b != nullptr)
            DeleteObject(b);
        b = nullptr;
    }
    if (Handle() != nullptr) {
        SetWindowMenu(*this, nullptr);
        SetWindowStatusBar(*this, nullptr);
    }
}

void WinShell::menueShell()
{
    if (!_oMenue)
        return;
    if (state.glTooltip)
        _oMenue->checkItem("MENUE1_1_5");
    if (state.glBegruessung)
        _oMenue->checkItem("MENUE1_1_6");
    if (state.glEndeNachfrage)
        _oMenue->checkItem("MENUE1_1_7");
}

void WinShell::Show()
{
    GTopAppWindow::Show();
    Disable();
    _lStartPause = true;
    const int pause = state.glBegruessung ? 4000 : 500;
    for (int t = 1; t <= pause; t += 100) {
        ApplicationExec(EXECWHILEEVENT);
        if (Handle() == nullptr)
            return;
        if (g_sleep)
            g_sleep(100);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    _lStartPause = false;
    Enable();
}

void WinShell::paint()
{
    if (!IsVisible() || IsIconic() || _oGraphics == nullptr)
        return;
    // Drawn once per run; only while the start pause runs, a new canvas size (the window manager's
    // frame arriving after the shell was first shown) gets the picture drawn anew, since the
    // backing bitmap of the new size starts empty.
    const RECT canvas = CanvasArea();
    const SIZE size{canvas.right - canvas.left, canvas.bottom - canvas.top};
    if (_lStartBild && !(_lStartPause && (size.cx != _oStartBildGroesse.cx || size.cy != _oStartBildGroesse.cy)))
        return;
    _lStartBild = true;
    _oStartBildGroesse = size;
    Graphics& g = *_oGraphics;
    const COLORREF c4 = state.gaFarbenStandard[3] != 0 ? state.gaFarbenStandard[3] : kFarbenStandard[3];
    g.setBackgroundColor(Color(GetRValue(c4), GetGValue(c4), GetBValue(c4)));
    g.setGradientColor(16);
    g.paintSpotCanvas(10.0, 7);
    const LONG w = g.getDeviceWidth();
    const LONG h = g.getDeviceHeight();
    g.setWorldOrigin(w / 2, h / 2);
    g.setStringFont(FontArg("Arial"), 30.0, 60.0, 2.0, 0.0, 0.0);
    g.setStringColor(15);
    g.setStringShadow(6, 16, 7);
    g.paintStringShadow(0, 0.3 * h, "Morvaskel", 10);
    g.setStringFont(FontArg("Arial"), 15.0, 30.0, 0.0, 0.0, 0.0);
    g.setStringShadow(4, 16, 7);
    const double ys[] = {0.15, 0.05, -0.05, -0.15};
    for (int i = 0; i < 4; ++i)
        g.paintStringShadow(0, ys[i] * h, spr(static_cast<size_t>(6 + i)), 10);
}

void WinShell::Activate(Event& event)
{
    GTopAppWindow::Activate(event);
    if (g_tools != nullptr && g_tools->fenster() != nullptr)
        g_tools->fenster()->SetFocus();
}

void WinShell::Resize(Event& event)
{
    GTopAppWindow::Resize(event);
    if (g_tools != nullptr)
        g_tools->groessenNeu();
    const bool iconic = IsIconic();
    if (iconic == _lFensterIkonisiert)
        return;
    _lFensterIkonisiert = iconic;
    // A snapshot: windows may leave the registry while messages are handled in between.
    const std::vector<FensterEintrag> rows = state.gaFenster;
    for (const FensterEintrag& row : rows) {
        WerkzeugFenster* wf = nullptr;
        bool still = false;
        for (const FensterEintrag& r : state.gaFenster)
            still = still || r.oWindow == row.oWindow;
        if (!still || (wf = row.oWindow) == nullptr || wf->fenster() == nullptr)
            continue;
        Window* w = wf->fenster();
        if (iconic && !w->IsIconic())
            ShowWindow(w->Handle(), SW_SHOWMINIMIZED);
        else if (!iconic && w->IsIconic())
            ShowWindow(w->Handle(), SW_SHOWNORMAL);
        else
            continue;
        ApplicationExec(EXECWHILEEVENT);
    }
}

LRESULT WinShell::Dispatch(Event& event)
{
    const LRESULT result = GTopAppWindow::Dispatch(event);
    if ((event.uMsg == WM_SIZING || event.uMsg == WM_EXITSIZEMOVE || event.uMsg == WM_ACTIVATE) && g_tools != nullptr &&
        g_tools->fenster() != nullptr)
        SendMessage(g_tools->fenster()->Handle(), event.uMsg, event.wParam, event.lParam);
    return result;
}

void WinShell::proBeenden() { EndWindow(); }

bool WinShell::QueryClose(Event&)
{
    // A close request that arrives while the shell closes (the application's own window sweep
    // when it quits) is not a second close.
    if (_lClosing)
        return false;
    // No close while the start pause runs (the start method would build the tools window on a
    // closed shell) or while an operation runs.
    if (!IsEnabled() || state.glBusy)
        return false;
    if (!state.glEndeNachfrage)
        return true;
    TextBox box(Handle(), state.gcProgramm, spr(11), MB_YESNO | MB_ICONQUESTION);
    return box.Show() == IDYES;
}

void WinShell::Close(Event& event)
{
    if (_lClosing)
        return;
    _lClosing = true;
    {
        // 1. Settings, and 2. every tool window, the last first, each writing its placement as it
        // closes: the session in one save of the settings file, with one lock wait in all; where
        // it fails nothing of it is written, and the user is told why.
        ProfileBatch sitzung(userIniFile());
        profilSichern();
        fenFensterSchliessen();
        if (!sitzung.close())
            TextBox(Handle(), state.gcProgramm, sitzungNichtGesichert(), MB_OK | MB_ICONEXCLAMATION).Show();
    }
    // 3. Message service.
    if (_oDlgMsg) {
        _oDlgMsg->destroy();
        _oDlgMsg.reset();
    }
    state.goDlgMsg = nullptr;
    // 4. Tools window.
    if (g_tools != nullptr) {
        DtaCalcToolsDienste* t = g_tools;
        g_tools = nullptr;
        if (t->fenster() != nullptr)
            t->fenster()->EndWindow();
    }
    state.goDtaCalcTools = nullptr;
    // 5. Help viewer.
    if (_oHelp) {
        _oHelp->Destroy();
        _oHelp.reset();
    }
    // 6. Registry.
    winExit();
    // 7. and 8. Brushes and colours (each brush once; the colours are values).
    for (HBRUSH& b : state.gaPinsel) {
        if (b != nullptr)
            DeleteObject(b);
        b = nullptr;
    }
    state.gaFarben = {};
    state.gaFarbenStandard = {};
    state.glFarbenGesetzt = false;
    // 9. Printing device.
    if (_oDrucker) {
        _oDrucker->Destroy();
        _oDrucker.reset();
    }
    state.goDrucker = nullptr;
    // 10. Menu table and texts. The menu bar itself goes with the shell object: the command that
    // closes the shell may run inside the menu's own event handling.
    _aMenue.reset();
    _aSpr.clear();
    // 11. and 12. The platform close, then the application quits. The shell is hidden first: the
    // application asks every visible window to close when it quits, and the shell is gone already.
    GTopAppWindow::Close(event);
    Hide();
    if (_pApp != nullptr)
        _pApp->Quit();
}

void WinShell::zeigeControlBeschreibung()
{
    POINT p{};
    if (_oStatus == nullptr || !GetCursorPos(&p))
        return;
    HWND h = WindowFromPoint(p);
    auto* c = h != nullptr ? dynamic_cast<Control*>(GetObjectByHandle(h)) : nullptr;
    if (c != nullptr && !c->GetHyperLabel().Description.empty())
        _oStatus->ControlText(c->GetHyperLabel().Description);
}
