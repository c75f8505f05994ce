// The About window.
#include "shell/dlgUrheber.h"

#include "foundation/fastString.h"
#include "foundation/programState.h"
#include "foundation/resources.h"
#include "foundation/systemFunc.h"
#include "foundation/windowPlacement.h"
#include "graphics/graphicsUtil.h"
#include "platform/gui/shellOpen.h"
#include "pravix.h"
#include "shell/dialogTexte.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/utsname.h>
#include <unistd.h>

#ifndef MORVASKEL_WEB_SITE
// Fallback home-page base that a build can override by defining the macro beforehand.
#define MORVASKEL_WEB_SITE "https://www.morvaskel.example/"
#endif

namespace {

// Rounds to the nearest whole number and prints it without decimals; for example, 1536.6 gives
// "1537".
std::string ganzzahlText(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", std::round(v));
    return buf;
}

} // namespace

DlgUrheber_vo::DlgUrheber_vo(Window* owner) : DialogWindow(owner, "DLGURHEBER_VO", true)
{
    Font f1("Arial", 8, true);
    // Only the two link buttons use the underlined font.
    f1.lfUnderline = 1;
    const Font f2("Arial", 8, true), f3("Arial", 24, true), f4("Arial", 12, true), f5("Arial", 8);
    oCCUrheberInternet = Bind<PushButton>(100);
    oCCUrheberEmail = Bind<PushButton>(102);
    oCCUrheberOk = Bind<PushButton>(103);
    oDCText1 = Bind<FixedText>(104);
    oDCText2 = Bind<FixedText>(105);
    oDCGroupBox1 = Bind<GroupBox>(106);
    oDCFixedIcon1 = Bind<FixedIcon>(107);
    oDCText5 = Bind<FixedText>(108);
    oDCMultiLineEdit = Bind<MultiLineEdit>(110);
    oCCUrheberInternet->ChangeFont(f1);
    oCCUrheberEmail->ChangeFont(f1);
    oCCUrheberOk->ChangeFont(f2);
    oDCText1->ChangeFont(f3);
    oDCText2->ChangeFont(f4);
    oDCGroupBox1->ChangeFont(f2);
    oDCText5->ChangeFont(f2);
    oDCMultiLineEdit->ChangeFont(f5);
    oDCMultiLineEdit->ReadOnly(true);
    IcoAppVo icon;
    // Without a valid icon resource the icon control stays empty.
    if (icon.isValid())
        oDCFixedIcon1->SetImageData(icon.data());
    Caption("");
}

DlgUrheber::DlgUrheber(Window* owner) : DlgUrheber_vo(owner)
{
    Commands().Add("URHEBERINTERNET", [this] { urheberInternet(); });
    Commands().Add("URHEBEREMAIL", [this] { urheberEmail(); });
    Commands().Add("URHEBEROK", [this] { urheberOk(); });
    fenZentrieren(Handle());
    sprache();
    oDCText1->Caption(state.gcProgramm);
    oDCText2->Caption(sprText(_aSpr, 2) + " " + state.gcVersion);
    oDCMultiLineEdit->TextValue(urheberText(_aSpr, systemDaten()));
    oCCUrheberOk->SetFocus();
}

void DlgUrheber::sprache() { dialogSprache(*this, "DLGURHEBER", _aSpr); }

UrheberDaten DlgUrheber::systemDaten()
{
    UrheberDaten d;
    std::error_code ec;
    // The executable's folder is read from the process's own symlink; if that read fails the
    // folder stays empty instead of throwing.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    d.cProgrammOrdner = ec ? std::string() : exe.parent_path().string() + "/";
    d.cUserPfad = state.gcUserPfad;
    const char* text = nullptr;
    getdllversion(&text);
    // A null text from the library becomes an empty string, and the same holds for the disclaimer
    // below.
    d.cDllVersion = text != nullptr ? text : "";
    d.fGraphicsVersion = GETGRAPHICSVERSION();
    d.cRuntimeName = "Qt";
    d.nVoVersion = GETVOVERSION();
    struct utsname u {};
    // If uname fails, the system text stays empty.
    if (uname(&u) == 0)
        d.cSystem = std::string(u.sysname) + " " + u.release;
    d.fMemTotal = memoryEx(0);
    d.fMemAvail = memoryEx(1);
    d.fMemLoad = memoryEx(100);
    text = nullptr;
    getdisclaimer(&text);
    d.cDisclaimer = text != nullptr ? text : "";
    return d;
}

std::string DlgUrheber::urheberText(const std::vector<std::string>& aSpr, const UrheberDaten& d)
{
    const std::string crlf = "\r\n";
    std::string out;
    // Each block is the heading, a colon and CR LF, then a tab, the value and CR LF; for example,
    // "Folder" with "/opt/x/" gives "Folder:\r\n\t/opt/x/\r\n".
    auto block = [&](const std::string& heading, const std::string& value) {
        out += heading + ":" + crlf + "\t" + value + crlf;
    };
    block(sprText(aSpr, 14), d.cProgrammOrdner); // paths keep their case here
    block(sprText(aSpr, 15), d.cUserPfad);
    block(sprText(aSpr, 16), d.cUserPfad + "UserData/");
    block(replaceAll(sprText(aSpr, 4), "#", "Pravix"), d.cDllVersion);
    char version[32];
    // "%5.2f" pads on the left; for example, 3.5 gives " 3.50", and the erase below strips the
    // leading spaces, giving "3.50". The "%2d" code keeps its padding, so 7 stays " 7".
    std::snprintf(version, sizeof version, "%5.2f", d.fGraphicsVersion);
    std::string v = version;
    v.erase(0, v.find_first_not_of(' '));
    char code[16];
    std::snprintf(code, sizeof code, "%2d", d.nVoVersion);
    block(replaceAll(sprText(aSpr, 4), "#", "Sorvenda"), v + " " + d.cRuntimeName + " " + code);
    block(sprText(aSpr, 5), d.cSystem);
    // Byte counts are divided by 1024 for kilobytes; for example, 2097152 bytes gives "2048 KB".
    block(sprText(aSpr, 17), ganzzahlText(d.fMemTotal / 1024.0) + " KB");
    block(sprText(aSpr, 6), ganzzahlText(d.fMemAvail / 1024.0) + " KB");
    block(sprText(aSpr, 13), ganzzahlText(d.fMemLoad) + "%");
    out += crlf;
    // The notice: the first line is dropped, the second kept as it is, the rest re-wrapped.
    std::string rest = d.cDisclaimer;
    size_t at = rest.find(crlf);
    // A notice with no CR LF at all contributes nothing.
    rest = at == std::string::npos ? std::string() : rest.substr(at + 2);
    at = rest.find(crlf);
    // With only one more CR LF, everything after it is appended as it is; for example,
    // "A\r\nB\r\nC D" drops "A", keeps "B\r\n" and wraps "C D".
    if (at == std::string::npos) {
        out += rest;
        rest.clear();
    } else {
        out += rest.substr(0, at + 2);
        rest = rest.substr(at + 2);
    }
    rest = replaceAll(rest, "Pravix", "Morvaskel");
    if (!rest.empty())
        out += fastMakeLines(rest, 51);
    return out;
}

std::string DlgUrheber::heimSeite()
{
    // Only the German language code gets the German page; every other language gets the English
    // one.
    return std::string(MORVASKEL_WEB_SITE) + (state.gcSprache == "ger" ? "home.de.htm" : "home.en.htm");
}

std::string DlgUrheber::mailAdresse() { return "mailto:info@morvaskel.example"; }

// Both buttons hand their address to the desktop's default handler.
void DlgUrheber::urheberInternet() { DesktopOpen(heimSeite()); }

void DlgUrheber::urheberEmail() { DesktopOpen(mailAdresse()); }

void DlgUrheber::urheberOk() { EndDialog(0); }
