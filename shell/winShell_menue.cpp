// The shell's menu table and its commands.
#include "shell/winShell.h"

#include "platform/gui/shellOpen.h"
#include "shell/dlgEditor.h"
#include "shell/dlgFarben.h"
#include "shell/dlgMsg.h"
#include "shell/dlgUrheber.h"

#ifndef MORVASKEL_WEB_SITE
// Base of every address webSeite builds; a build may supply its own definition instead.
#define MORVASKEL_WEB_SITE "https://www.morvaskel.example/"
#endif

namespace {

// Optional factory for the print and save dialogs, called with the shell and one of the AUSGABE_
// codes; while it is empty the four output commands do nothing.
std::function<void(WinShell&, int)> g_ausgabe;

} // namespace

void WinShell::setAusgabeDialog(std::function<void(WinShell&, int)> factory) { g_ausgabe = std::move(factory); }

void WinShell::befehle()
{
    // Binds each command name to its handler. The menu rows refer to commands by these names, and
    // the constructor calls befehle before setMenueItems. The window-start names of the FENSTER
    // popup get no entry here.
    CommandTable& c = Commands();
    c.Add("PROSPRACHE", [this] { proSprache(); });
    c.Add("PROFARBENEINSTELLEN", [this] { proFarbenEinstellen(); });
    c.Add("PROEDITOREINSTELLEN", [this] { proEditorEinstellen(); });
    c.Add("PRODRUCKEREINSTELLEN", [this] { proDruckerEinstellen(); });
    c.Add("PROTOOLTIPEINSTELLEN", [this] { proTooltipEinstellen(); });
    c.Add("PROBEGRUESSUNG", [this] { proBegruessung(); });
    c.Add("PROENDENACHFRAGE", [this] { proEndeNachfrage(); });
    c.Add("PROBEENDEN", [this] { proBeenden(); });
    c.Add("PRODRUCKERG", [this] { proDruckErg(); });
    c.Add("PROSPEICHERG", [this] { proSpeichErg(); });
    c.Add("PRODRUCKFEN", [this] { proDruckFen(); });
    c.Add("PROSPEICHFEN", [this] { proSpeichFen(); });
    c.Add("PRODATEIBEARBPROTO", [this] { proDateiBearbProto(); });
    c.Add("FENFENSTERANORDNEN", [this] { fenFensterAnordnen(); });
    c.Add("FENFENSTERSCHLIESSEN", [this] { fenFensterSchliessen(); });
    c.Add("HILMORVASKEL", [this] { hilMorvaskel(); });
    c.Add("HILHANDBUCHINDEX", [this] { hilHandbuchIndex(); });
    c.Add("HILSCHLAGWORT", [this] { hilSchlagwort(); });
    c.Add("HILURHEBERHINWEIS", [this] { hilUrheberHinweis(); });
    c.Add("WWWONLINEINFO", [this] { wwwOnlineInfo(); });
    c.Add("WWWFAQ", [this] { wwwFaq(); });
    c.Add("WWWREFERENZ1", [this] { wwwReferenz1(); });
    c.Add("WWWHISTORIE", [this] { wwwHistorie(); });
}

void WinShell::setMenueItems()
{
    using Z = MenueZeile;
    // Rows in menu order: each popup row opens a top-level menu with its position 0 to 4, and the
    // items and separators after it belong to it until the next popup. Item ids need not follow
    // row order; MENUE1_1_2, the printer item whose caption proDruckerEinstellen uses, sits after
    // MENUE1_1_4. sprache walks this same table to fetch one caption name per row. Exactly three
    // items carry a shortcut text.
    _aMenue = std::make_shared<MenueZeilen>(MenueZeilen{
        Z::popup("MENUE1_1", "PROGRAMM", 0),
        Z::item("MENUE1_1_1", "PROSPRACHE"),
        Z::separator(),
        Z::item("MENUE1_1_3", "PROFARBENEINSTELLEN"),
        Z::item("MENUE1_1_4", "PROEDITOREINSTELLEN"),
        Z::item("MENUE1_1_2", "PRODRUCKEREINSTELLEN"),
        Z::item("MENUE1_1_5", "PROTOOLTIPEINSTELLEN"),
        Z::separator(),
        Z::item("MENUE1_1_6", "PROBEGRUESSUNG"),
        Z::item("MENUE1_1_7", "PROENDENACHFRAGE"),
        Z::separator(),
        Z::item("MENUE1_1_9", "PROBEENDEN", false, false, 66, 8, std::string("Ctrl+B")),
        Z::popup("MENUE1_2", "AKTIONEN", 1),
        Z::item("MENUE1_2_1", "PRODRUCKERG"),
        Z::item("MENUE1_2_2", "PROSPEICHERG"),
        Z::item("MENUE1_2_3", "PRODRUCKFEN"),
        Z::item("MENUE1_2_4", "PROSPEICHFEN"),
        Z::item("MENUE1_2_5", "PRODATEIBEARBPROTO"),
        Z::popup("MENUE1_3", "FENSTER", 2),
        Z::item("MENUE1_3_1", "PROANALYSESTART"),
        Z::item("MENUE1_3_2", "PROGITTERSTART"),
        Z::item("MENUE1_3_3", "PROPOLYSTART"),
        Z::item("MENUE1_3_4", "PROSHIFTSTART"),
        Z::item("MENUE1_3_5", "PROASCIISTART"),
        Z::item("MENUE1_3_6", "PROBINARYSTART"),
        Z::item("MENUE1_3_7", "PROEXTRACTSTART"),
        Z::item("MENUE1_3_8", "PROEXPORTSTART"),
        Z::item("MENUE1_3_9", "PROIMPORTSTART"),
        Z::separator(),
        Z::item("MENUE1_3_10", "FENFENSTERANORDNEN"),
        Z::item("MENUE1_3_11", "FENFENSTERSCHLIESSEN"),
        Z::popup("MENUE1_4", "HILFE", 3),
        Z::item("MENUE1_4_1", "HILMORVASKEL"),
        Z::separator(),
        Z::item("MENUE1_4_2", "HILHANDBUCHINDEX", false, false, 112, 0, std::string("F1")),
        Z::item("MENUE1_4_3", "HILSCHLAGWORT", false, false, 112, 8, std::string("Ctrl+F1")),
        Z::separator(),
        Z::item("MENUE1_4_4", "HILURHEBERHINWEIS"),
        Z::popup("MENUE1_5", "WWW", 4),
        Z::item("MENUE1_5_1", "WWWONLINEINFO"),
        Z::item("MENUE1_5_2", "WWWFAQ"),
        Z::item("MENUE1_5_3", "WWWREFERENZ1"),
        Z::separator(),
        Z::item("MENUE1_5_4", "WWWHISTORIE"),
    });
}

void WinShell::zeigeHilfe(const std::string& keyword)
{
    // Without a help viewer the request is dropped: before sprache has made one, or after Close
    // has released it.
    if (_oHelp)
        _oHelp->Show(keyword);
}

void WinShell::hilMorvaskel() { zeigeHilfe("a_morvaskel"); }
void WinShell::hilHandbuchIndex() { zeigeHilfe("HelpContents"); }
void WinShell::hilSchlagwort() { zeigeHilfe("HelpIndex"); }
void WinShell::HelpRequest(Event& /*event*/) { hilHandbuchIndex(); } // the request's details are not used

void WinShell::hilUrheberHinweis()
{
    DlgUrheber dlg(this);
    dlg.Show();
}

void WinShell::proDruckFen()
{
    if (g_ausgabe)
        g_ausgabe(*this, AUSGABE_DRUCKFEN);
}
void WinShell::proSpeichFen()
{
    if (g_ausgabe)
        g_ausgabe(*this, AUSGABE_SPEICHFEN);
}
void WinShell::proDruckErg()
{
    if (g_ausgabe)
        g_ausgabe(*this, AUSGABE_DRUCKERG);
}
void WinShell::proSpeichErg()
{
    if (g_ausgabe)
        g_ausgabe(*this, AUSGABE_SPEICHERG);
}

void WinShell::proDateiBearbProto()
{
    if (tools() != nullptr)
        tools()->butEditProtoDatei();
}

void WinShell::proFarbenEinstellen()
{
    DlgFarben dlg(this);
    dlg.Show();
}

void WinShell::proEditorEinstellen()
{
    DlgEditor dlg(this);
    dlg.Show();
}

void WinShell::proTooltipEinstellen()
{
    // Flips the flag and the check mark together, then passes the change to every window.
    if (state.glTooltip) {
        _oMenue->uncheckItem("MENUE1_1_5");
        state.glTooltip = false;
    } else {
        _oMenue->checkItem("MENUE1_1_5");
        state.glTooltip = true;
    }
    tooltipNeuAnAlle();
}

// Changes only the flag and its mark; Show reads the flag at the next start to choose the long or
// the short pause.
void WinShell::proBegruessung()
{
    if (state.glBegruessung) {
        _oMenue->uncheckItem("MENUE1_1_6");
        state.glBegruessung = false;
    } else {
        _oMenue->checkItem("MENUE1_1_6");
        state.glBegruessung = true;
    }
}

// Changes only the flag and its mark; QueryClose reads the flag to decide whether to ask before
// closing.
void WinShell::proEndeNachfrage()
{
    if (state.glEndeNachfrage) {
        _oMenue->uncheckItem("MENUE1_1_7");
        state.glEndeNachfrage = false;
    } else {
        _oMenue->checkItem("MENUE1_1_7");
        state.glEndeNachfrage = true;
    }
}

std::string WinShell::webSeite(const std::string& germanPage, const std::string& otherPage, bool pdf)
{
    // The address is the base, then pdf/ when pdf is set, then the German page only for the code
    // ger exactly and the other page for any other code. For example, wwwHistorie with slv gives
    // the base plus pdf/hist_mvk_e.pdf.
    return std::string(MORVASKEL_WEB_SITE) + (pdf ? "pdf/" : "") + (state.gcSprache == "ger" ? germanPage : otherPage);
}

void WinShell::openUrl(const std::string& address)
{
    // When DesktopOpen returns true nothing more happens.
    if (DesktopOpen(address))
        return;
    // No browser could be started: say so, with the address the user can open by hand.
    std::string text = spr(20);
    // Only the first # of text 20 is replaced by the address. A text without # is shown as it is,
    // and without a message service nothing is shown.
    const size_t at = text.find('#');
    if (at != std::string::npos)
        text.replace(at, 1, address);
    if (state.goDlgMsg != nullptr)
        state.goDlgMsg->meldungFehler(text);
}

void WinShell::wwwOnlineInfo() { openUrl(webSeite("p_mvka_d.htm", "p_mvka_e.htm")); }
void WinShell::wwwFaq() { openUrl(webSeite("s_faq_d.htm#morvaskel", "s_faq_e.htm#morvaskel")); }
void WinShell::wwwReferenz1() { openUrl(webSeite("t_1807_d.htm", "t_1807_e.htm")); }
void WinShell::wwwHistorie() { openUrl(webSeite("hist_mvk_d.pdf", "hist_mvk_e.pdf", true)); }

std::string WinShell::menueText(const std::string& key) const
{
    if (!_oMenue)
        return {};
    // The item counts as found only for an id above zero. Zero or below, a missing label, or a
    // shell without a menu bar all give an empty string.
    const int id = _oMenue->sucheItem(key);
    const HyperLabel* label = id > 0 ? _oMenue->GetHyperLabel(id) : nullptr;
    return label != nullptr ? label->Caption : std::string();
}

const MenueZeilen& WinShell::aMenue() const
{
    // Callers always get a reference: before setMenueItems and after Close resets the table, it is
    // a static empty table that lasts the whole run.
    static const MenueZeilen empty;
    return _aMenue ? *_aMenue : empty;
}
