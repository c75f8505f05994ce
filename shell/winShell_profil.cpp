// The shell's settings (section "Config" of the settings file), the language table and switch,
// the printer setup and the folder choice.
#include "shell/winShell.h"

#include "foundation/fileFunc.h"
#include "foundation/language.h"
#include "foundation/settings.h"
#include "foundation/windowPlacement.h"
#include "platform/gdi/gdi.h"
#include "platform/gui/printing.h"
#include "platform/sys/files.h"
#include "platform/sys/profile.h"
#include "shell/dlgFarben.h"
#include "shell/dlgMsg.h"
#include "shell/dlgSprache.h"
#include "shell/ordnerWahl.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace {

// Primary language ids (the low 10 bits of a language identifier).
constexpr unsigned kDeutsch = 0x07;
constexpr unsigned kSlowenisch = 0x24;
constexpr unsigned kEnglisch = 0x09;

// Only the first variable that is set and not empty decides; later ones are ignored. A value
// starting with de gives German and sl gives Slovenian; C or POSIX gives 0, so spracheZuweisen
// moves on to the system value; anything else gives English. For example, LC_ALL unset and
// LANG=sl_SI.UTF-8 gives Slovenian. With none set the result is 0.
unsigned spracheAusUmgebung(const char* const* names)
{
    for (const char* const* n = names; *n != nullptr; ++n) {
        const char* v = std::getenv(*n);
        if (v == nullptr || *v == '\0')
            continue;
        const std::string s(v);
        if (s.rfind("de", 0) == 0)
            return kDeutsch;
        if (s.rfind("sl", 0) == 0)
            return kSlowenisch;
        if (s == "C" || s == "POSIX")
            return 0;
        return kEnglisch;
    }
    return 0;
}

// The default user source reads LC_ALL, LC_MESSAGES and LANG in that order; the default system
// source always answers English.
std::function<unsigned()> g_userLang = [] {
    static const char* const names[] = {"LC_ALL", "LC_MESSAGES", "LANG", nullptr};
    return spracheAusUmgebung(names);
};
std::function<unsigned()> g_systemLang = [] { return kEnglisch; };

// The text with each "#" in turn replaced by the next value (a "#" a value brings stays).
std::string mitWerten(std::string text, std::initializer_list<std::string> werte)
{
    // at moves past each inserted value, so a # brought in by a value is never replaced. Values
    // beyond the marks are dropped, and marks beyond the values stay. For example, "# in #" with
    // {"a#", "b"} gives "a# in b".
    size_t at = 0;
    for (const std::string& wert : werte) {
        at = text.find('#', at);
        if (at == std::string::npos)
            break;
        text.replace(at, 1, wert);
        at += wert.size();
    }
    return text;
}

} // namespace

void WinShell::setLanguageIds(std::function<unsigned()> user, std::function<unsigned()> system)
{
    // An empty function keeps the current source, so either one can be replaced on its own.
    if (user)
        g_userLang = std::move(user);
    if (system)
        g_systemLang = std::move(system);
}

// ---- Settings ----

void WinShell::profilLaden()
{
    Ansicht a;
    const std::string file = userIniFile();
    // When konfigLaden reports failure, the window goes to 50,50 at the standard size. The
    // constructor sets that size before it calls profilLaden, so this is 796 by 678.
    if (!konfigLaden(file, spracheZuweisen(), a))
        a = Ansicht{50, 50, _nStandardBreite, _nStandardHoehe};
    fenAufFenPositionieren(Handle(), a.x, a.y, a.width, a.height, false);
    // Without a stored colour text every slot holds a standard colour.
    DlgFarben::standardSlots().fill(state.gcFarben.size() < 45);
    // Each slot's old brush is deleted before a new one is made from the slot's colour, so a
    // repeated call leaves no brush behind. Close and the destructor delete the last set.
    for (size_t n = 0; n < state.gaPinsel.size(); ++n) {
        if (state.gaPinsel[n] != nullptr)
            DeleteObject(state.gaPinsel[n]);
        state.gaPinsel[n] = CreateSolidBrush(state.gaFarben[n]);
    }
}

void WinShell::profilSichern()
{
    // A minimised shell passes no placement; in every other case its origin and size are written.
    if (IsIconic()) {
        konfigSichern(userIniFile(), nullptr);
        return;
    }
    const POINT o = Origin();
    const SIZE s = Size();
    const Ansicht a{static_cast<int>(o.x), static_cast<int>(o.y), static_cast<int>(s.cx), static_cast<int>(s.cy)};
    konfigSichern(userIniFile(), &a);
}

bool WinShell::sitzungSichern(bool uebernehmen)
{
    // uebernehmen picks whether the batch takes over a session or joins one. The shell writes
    // first, then each tool window from newest to oldest, all within one batch, and close's result
    // is returned.
    ProfileBatch sitzung(userIniFile(), uebernehmen ? ProfileBatch::Start::TakeOver : ProfileBatch::Start::Join);
    profilSichern();
    const std::vector<FensterEintrag> rows = state.gaFenster;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        if (row->oWindow != nullptr)
            row->oWindow->profilSichern();
    return sitzung.close();
}

std::string WinShell::sitzungNichtGesichert() const
{
    // Text 21 takes the settings file name at its first # and the write fault at its second. The
    // variants below fill their texts' marks the same way.
    return mitWerten(spr(21), {userIniFile(), LastWriteFaultText()});
}

std::string WinShell::sitzungNachLaufzeitFehlerNichtGesichert() const
{
    return mitWerten(spr(21), {userIniFile(), spr(23)});
}

std::string WinShell::sitzungNachLaufzeitFehlerGesichert() const { return mitWerten(spr(24), {userIniFile()}); }

std::string WinShell::sitzungNachLaufzeitFehlerUngewiss() const { return mitWerten(spr(25), {userIniFile()}); }

std::string WinShell::sitzungNachLaufzeitFehlerTeilweise(const std::string& kopie) const
{
    return mitWerten(spr(26), {userIniFile(), kopie});
}

// ---- Languages ----

void WinShell::sprachenLaden() { state.gaSprachen = spracheTabelleLaden(state.gcProgPfad); }

std::string WinShell::spracheZuweisen() const
{
    // Only the low 10 bits count: for example, 0x0407 becomes 0x07 and gives ger. A user value of
    // 0 defers to the system value. A code without a language gives eng, then the first loaded
    // language, and with no languages loaded still eng.
    unsigned primary = g_userLang() & 0x3FF;
    if (primary == 0)
        primary = g_systemLang() & 0x3FF;
    std::string code = primary == kDeutsch ? "ger" : primary == kSlowenisch ? "slv" : "eng";
    if (isSprache(code))
        return code;
    if (isSprache("eng"))
        return "eng";
    return state.gaSprachen.empty() ? std::string("eng") : state.gaSprachen.front().cCode;
}

// Texts are numbered from 1. Zero, or a number past the table, gives an empty string, as does any
// number before sprache has loaded the table or after Close has cleared it.
std::string WinShell::spr(size_t n) const { return n >= 1 && n <= _aSpr.size() ? _aSpr[n - 1] : std::string(); }

void WinShell::sprache()
{
    // Everything language-bound is rebuilt here from state.gcSprache, once at start and again
    // after each switch.
    _aSpr = getSprachFileText("WINSHELL");
    Caption(state.gcProgramm + " " + state.gcVersion);
    // Menu and control descriptions of the former language leave the status bar; its date stays.
    if (_oStatus)
        _oStatus->clearMessages();
    if (_oMenue && _aMenue) {
        std::vector<std::string> names;
        for (const MenueZeile& z : *_aMenue)
            names.push_back(z.lSeparator || z.cEvent.empty() ? std::string("DUMMY") : z.cEvent);
        _oMenue->spracheArray(getSprachFileMenue("WINSHELL", names));
    }
    if (_oHelp) {
        _oHelp->Destroy();
        _oHelp.reset();
    }
    // Any code starting with ger opens the German help file and every other code the English one.
    // The old viewer is destroyed first, so only one viewer ever exists.
    const bool deutsch = state.gcSprache.rfind("ger", 0) == 0;
    _oHelp = std::make_unique<HelpDisplay>(state.gcUserPfad + (deutsch ? "morvaskel_d.chm" : "morvaskel_e.chm"), this);
    _oHelp->EnableHTMLHelp(true);
}

void WinShell::proSprache()
{
    std::string chosen;
    int result = 0;
    {
        DlgSprache dlg(this);
        dlg.Show();
        result = dlg.Result();
        chosen = dlg.cSprache();
    }
    // Nothing changes when the dialog returns 0 or the same language. The dialog is already gone,
    // since its block has ended, before the broadcast runs.
    if (result == 0 || chosen == state.gcSprache)
        return;
    state.gcSprache = chosen;
    broadcastSprache();
}

// ---- Printer and folder ----

bool WinShell::proDruckerEinstellen(bool lMessage)
{
    // A device is made again if there is none, for example after Close.
    if (!_oDrucker) {
        _oDrucker = std::make_unique<PrintingDevice>();
        state.goDrucker = _oDrucker.get();
    }
    // Without a valid device, text 1 is shown and the setup dialog is not opened.
    if (!_oDrucker->IsValid()) {
        if (state.goDlgMsg != nullptr)
            state.goDlgMsg->meldungFehler(spr(1));
        return false;
    }
    // The current device, driver, port and page values are kept so that a Setup returning false
    // can rebuild the device as it was; a true result keeps whatever the user chose.
    const std::string device = _oDrucker->Device();
    const std::string driver = _oDrucker->Driver();
    const std::string port = _oDrucker->Port();
    const int copies = _oDrucker->Copies;
    const int orientation = _oDrucker->Orientation;
    const int paperWidth = _oDrucker->PaperWidth;
    const int paperHeight = _oDrucker->PaperHeight;
    const int paperSize = _oDrucker->PaperSize;
    _oDrucker->SetupCaption = state.gcProgramm + " -- " + druckerCaption(menueText("MENUE1_1_2"));
    if (_oDrucker->Setup())
        return true;
    _oDrucker->Destroy();
    // The new device string joins device, driver and port with commas, and the shared pointer
    // moves to the new object because the old one is destroyed.
    _oDrucker = std::make_unique<PrintingDevice>(device + "," + driver + "," + port);
    state.goDrucker = _oDrucker.get();
    _oDrucker->Copies = copies;
    _oDrucker->Orientation = orientation;
    _oDrucker->PaperWidth = paperWidth;
    _oDrucker->PaperHeight = paperHeight;
    _oDrucker->PaperSize = paperSize;
    // lMessage only decides whether text 16 is shown; the result is false either way.
    if (lMessage && state.goDlgMsg != nullptr)
        state.goDlgMsg->meldungHinweis(spr(16));
    return false;
}

// For example, "&Printer setup...\tCtrl+P" becomes "Printer setup": everything from the first tab
// is cut, every & is removed, then trailing dots and spaces are dropped.
std::string WinShell::druckerCaption(std::string menu)
{
    // The menu caption without its access-key mark, shortcut and dots.
    menu = menu.substr(0, menu.find('\t'));
    menu.erase(std::remove(menu.begin(), menu.end(), '&'), menu.end());
    while (!menu.empty() && (menu.back() == '.' || menu.back() == ' '))
        menu.pop_back();
    return menu;
}

std::string WinShell::getFolder()
{
    // The dialog starts at the path part of state.gcPfadProto, as getPathAlone gives it, with text
    // 15 in its title.
    return waehleOrdner(this, state.gcProgramm + " -- " + spr(15), getPathAlone(state.gcPfadProto));
}
