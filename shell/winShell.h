// WINSHELL: the program's top-level window. It shows the start picture, carries the menu bar and
// the status bar, owns the printing device, the message service, the help viewer and (through the
// start-up) the tools window, keeps the registry of open tool windows and drives them, loads and
// saves the general settings, holds the language table and switches the language, and opens the
// colour, file-tools, language and About dialogs. One object for the run, in state.goWinShell.
#pragma once

#include "foundation/programState.h"
#include "platform/gui/helpDisplay.h"
#include "platform/gui/menu.h"
#include "classlib/menuExtra.h"
#include "classlib/statusBar2.h"
#include "graphics/windows/gTopAppWindow.h"
#include "shell/werkzeugFenster.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class App;
class DlgMsg;
class PrintingDevice;

// The output dialog's modes.
enum AusgabeModus { AUSGABE_DRUCKFEN = 0, AUSGABE_SPEICHFEN = 1, AUSGABE_DRUCKERG = 2, AUSGABE_SPEICHERG = 3 };

class WinShell : public GTopAppWindow {
public:
    // app: the application object, told to quit when the shell closes (null: nobody).
    explicit WinShell(App* app);
    ~WinShell() override;

    // ---- Window (showing, start picture, events, exit) ----
    // Shows the shell, disabled for the start pause (4 s with the greeting, else 0.5 s) while
    // pending messages are handled every 100 ms.
    void Show() override;
    void paint() override;
    void Activate(Event& event) override;
    void Resize(Event& event) override;
    LRESULT Dispatch(Event& event) override;
    bool QueryClose(Event& event) override;
    void Close(Event& event) override;
    void menueShell();
    void proBeenden();

    // ---- Child-window registry ----
    void registerChild(WerkzeugFenster* window, const std::string& id, int level, const std::string& name, int kind);
    void removeChild(WerkzeugFenster* window);
    bool winGet(const std::string& id, WerkzeugFenster*& window) const;
    int winCount() const;
    // Row n (from 1): TRUE and the row's values; FALSE outside 1..winCount.
    bool winIndex(int n, FensterEintrag& row) const;
    void winInit();
    void winExit();
    void fenFensterAnordnen();
    void fenFensterSchliessen();
    // Window-menu commands: close the window of the id when it is open, else let the tools window
    // open it.
    void proStart(const std::string& id);
    // Binds a Window-menu start command to proStart of that id (the tools window binds its
    // operations when it is made).
    void startBefehl(const std::string& befehl, const std::string& id);
    // Broadcasts to the tools window and the registered windows.
    void tooltipNeuAnAlle();
    void farbenNeuAnAlle();

    // ---- Menu and commands ----
    void setMenueItems();
    MenuExtra* menue() const { return _oMenue.get(); }
    // The menu table as the menu bar completed it (empty once the shell has closed).
    const MenueZeilen& aMenue() const;
    // The caption an item of the menu shows now ("" when none).
    std::string menueText(const std::string& key) const;
    void hilMorvaskel();
    void hilHandbuchIndex();
    // Any help request that reaches the shell (F1 in a window it owns) shows the help contents.
    void HelpRequest(Event& event) override;
    void hilSchlagwort();
    void hilUrheberHinweis();
    void proDruckFen();
    void proSpeichFen();
    void proDruckErg();
    void proSpeichErg();
    void proDateiBearbProto();
    void proFarbenEinstellen();
    void proEditorEinstellen();
    void proTooltipEinstellen();
    void proBegruessung();
    void proEndeNachfrage();
    void wwwOnlineInfo();
    void wwwFaq();
    void wwwReferenz1();
    void wwwHistorie();
    // Opens a web address in the default browser.
    void openUrl(const std::string& address);
    // The address of a web page of the site by language ("p_mvka_d.htm" / "p_mvka_e.htm").
    // A menu caption as a window caption: without "&", shortcut and trailing dots.
    static std::string druckerCaption(std::string menu);
    static std::string webSeite(const std::string& germanPage, const std::string& otherPage, bool pdf = false);
    // Shows a help topic by keyword.
    void zeigeHilfe(const std::string& keyword);

    // ---- Settings ----
    void profilLaden();
    // Section "Config" of the settings file, in one save (or as part of the save of a batch of the
    // file already open: platform/sys/profile.h, ProfileBatch).
    void profilSichern();
    // What a normal end writes, with every window left open (the process ends without a normal
    // quit): section "Config", then the placement of every registered tool window, last first, in
    // one save of the settings file with one lock wait in all: all of it, or nothing where the save
    // fails. uebernehmen: the save also carries what this thread has recorded for the file and not
    // written (a save of the Exit under way, whose callers never come back: the process ends after
    // this one). TRUE when written; else sitzungNichtGesichert() says what and why.
    bool sitzungSichern(bool uebernehmen = false);
    // What the last save of this thread left unwritten and why, for a session save that failed: the
    // settings of the session were not saved in the settings file (its path), and the reason (the
    // file in use by another program, ...). One line, in the program's language.
    std::string sitzungNichtGesichert() const;
    // The same line where a run-time error ends the program before its save is done (the writes
    // under way could not be given up, or the save did not end).
    std::string sitzungNachLaufzeitFehlerNichtGesichert() const;
    // The line where a run-time error ends the program once the session is in the settings file.
    std::string sitzungNachLaufzeitFehlerGesichert() const;
    // The line where a run-time error's deadline ends the program while the session's save puts the
    // settings file in place: whether the session is in it cannot be known.
    std::string sitzungNachLaufzeitFehlerUngewiss() const;
    // The line where a run-time error ends the program after the session's save has begun to write
    // the settings file in place and before it keeps its new content: the file may hold part of the
    // session's settings and part of its old content, which is kept whole in `kopie` (the copy's path).
    std::string sitzungNachLaufzeitFehlerTeilweise(const std::string& kopie) const;

    // ---- Languages ----
    void sprachenLaden();
    std::string spracheZuweisen() const;
    void proSprache();
    void sprache();
    const std::vector<std::string>& aSpr() const { return _aSpr; }
    // Text n of the shell (from 1), "" when there is none.
    std::string spr(size_t n) const;
    HelpDisplay* helpDisplay() const { return _oHelp.get(); }
    StatusBar2* statusBar() const { return _oStatus.get(); }
    // Shows the description of the control under the mouse pointer (tooltip notification of a tool
    // window) in the status bar; a control without description leaves the bar as it is.
    void zeigeControlBeschreibung();

    // ---- Printer and folder ----
    bool proDruckerEinstellen(bool lMessage = false);
    std::string getFolder();

    bool startBildGemalt() const { return _lStartBild; }
    bool fensterIkonisiert() const { return _lFensterIkonisiert; }
    int standardBreite() const { return _nStandardBreite; }
    int standardHoehe() const { return _nStandardHoehe; }

    // ---- Neighbours built elsewhere ----
    // The tools window announces itself here (null when it goes).
    static void setTools(DtaCalcToolsDienste* tools);
    static DtaCalcToolsDienste* tools();
    // The output dialog DLGFENOUT (owner, mode), shown modally; set by the subsystem that builds it.
    static void setAusgabeDialog(std::function<void(WinShell&, int)> factory);
    // Test seams: the 100 ms sleep of the start pause, and the user's and system's language ids.
    static void setPauseSleep(std::function<void(int)> sleep);
    static void setLanguageIds(std::function<unsigned()> user, std::function<unsigned()> system);

private:
    void befehle();
    void broadcastSprache();

    App* _pApp;
    std::shared_ptr<MenueZeilen> _aMenue;
    bool _lFensterIkonisiert = false;
    int _nStandardBreite = 796;
    int _nStandardHoehe = 678;
    std::vector<std::string> _aSpr;
    bool _lStartBild = false; // the start-picture flag: once per run
    // The start pause runs; the canvas size the start picture was drawn for. A window manager that
    // frames the shell during the pause changes its size, and the picture is drawn again for it.
    bool _lStartPause = false;
    SIZE _oStartBildGroesse{};
    bool _lClosing = false;
    std::unique_ptr<MenuExtra> _oMenue;
    std::unique_ptr<StatusBar2> _oStatus;
    std::unique_ptr<HelpDisplay> _oHelp;
    std::unique_ptr<PrintingDevice> _oDrucker;
    std::unique_ptr<DlgMsg> _oDlgMsg;
};
