// DTACALCTOOLS: the tools window, the central panel inside the shell where the user chooses NTv2
// files, starts the operations and the maps, and stops the long maps; with its form base
// DTACALCTOOLS_VO (the 72 controls of the layout "dtaCalcTools_vo").
#pragma once

#include "classlib/textFileBox.h"
#include "graphics/windows/gDataWindow.h"
#include "shell/werkzeugFenster.h"
#include "tools/fileChoice.h"
#include "tools/formFelder.h"
#include "tools/operationStart.h"
#include "tools/protocol.h"
#include "tools/startFenster.h"
#include "tools/toolsForm.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// DTACALCTOOLS_VO: the form. Every control of the layout is bound by its id in id order (the tab
// order) with its kind's class and font; the window keeps them by name.
class DtaCalcTools_VO : public GDataWindow {
public:
    explicit DtaCalcTools_VO(Window* owner);

    // The control of that name (upper case as in the layout); null when there is none.
    Control* control(const std::string& name) const;
    SingleLineEdit* edit(const std::string& name) const;
    PushButton* button(const std::string& name) const;
    // Every bound control in id order.
    const std::vector<Control*>& controls() const { return _aControls; }

    // The values of the 20 edit fields, each under its control name: reading gives the data
    // window's field of that name (FieldGet), writing stores the value through FieldPut of that
    // name and returns the value written; a value written is set by the program, not typed, and
    // passes the keystroke filter unchanged. The window itself works with its control references.
    std::string sleAnalyseDatei() const { return FieldGet("SLEANALYSEDATEI"); }
    std::string sleAnalyseDatei(const std::string& value) { return setzeFeld("SLEANALYSEDATEI", value); }
    std::string slePolyDatei() const { return FieldGet("SLEPOLYDATEI"); }
    std::string slePolyDatei(const std::string& value) { return setzeFeld("SLEPOLYDATEI", value); }
    std::string sleGitterDatei() const { return FieldGet("SLEGITTERDATEI"); }
    std::string sleGitterDatei(const std::string& value) { return setzeFeld("SLEGITTERDATEI", value); }
    std::string sleAsciiBinDatei() const { return FieldGet("SLEASCIIBINDATEI"); }
    std::string sleAsciiBinDatei(const std::string& value) { return setzeFeld("SLEASCIIBINDATEI", value); }
    std::string sleAsciiAscDatei() const { return FieldGet("SLEASCIIASCDATEI"); }
    std::string sleAsciiAscDatei(const std::string& value) { return setzeFeld("SLEASCIIASCDATEI", value); }
    std::string sleBinaryAscDatei() const { return FieldGet("SLEBINARYASCDATEI"); }
    std::string sleBinaryAscDatei(const std::string& value) { return setzeFeld("SLEBINARYASCDATEI", value); }
    std::string sleBinaryBinDatei() const { return FieldGet("SLEBINARYBINDATEI"); }
    std::string sleBinaryBinDatei(const std::string& value) { return setzeFeld("SLEBINARYBINDATEI", value); }
    std::string sleShiftDatei() const { return FieldGet("SLESHIFTDATEI"); }
    std::string sleShiftDatei(const std::string& value) { return setzeFeld("SLESHIFTDATEI", value); }
    std::string sleExportGitter() const { return FieldGet("SLEEXPORTGITTER"); }
    std::string sleExportGitter(const std::string& value) { return setzeFeld("SLEEXPORTGITTER", value); }
    std::string sleImportGitter() const { return FieldGet("SLEIMPORTGITTER"); }
    std::string sleImportGitter(const std::string& value) { return setzeFeld("SLEIMPORTGITTER", value); }
    std::string sleExportQuellDatei() const { return FieldGet("SLEEXPORTQUELLDATEI"); }
    std::string sleExportQuellDatei(const std::string& value) { return setzeFeld("SLEEXPORTQUELLDATEI", value); }
    std::string sleExportZielDatei() const { return FieldGet("SLEEXPORTZIELDATEI"); }
    std::string sleExportZielDatei(const std::string& value) { return setzeFeld("SLEEXPORTZIELDATEI", value); }
    std::string sleImportZielDatei() const { return FieldGet("SLEIMPORTZIELDATEI"); }
    std::string sleImportZielDatei(const std::string& value) { return setzeFeld("SLEIMPORTZIELDATEI", value); }
    std::string sleImportQuellDatei() const { return FieldGet("SLEIMPORTQUELLDATEI"); }
    std::string sleImportQuellDatei(const std::string& value) { return setzeFeld("SLEIMPORTQUELLDATEI", value); }
    std::string sleExtractAktDatei() const { return FieldGet("SLEEXTRACTAKTDATEI"); }
    std::string sleExtractAktDatei(const std::string& value) { return setzeFeld("SLEEXTRACTAKTDATEI", value); }
    std::string sleExtractNewDatei() const { return FieldGet("SLEEXTRACTNEWDATEI"); }
    std::string sleExtractNewDatei(const std::string& value) { return setzeFeld("SLEEXTRACTNEWDATEI", value); }
    std::string sleExtractWest() const { return FieldGet("SLEEXTRACTWEST"); }
    std::string sleExtractWest(const std::string& value) { return setzeFeld("SLEEXTRACTWEST", value); }
    std::string sleExtractEast() const { return FieldGet("SLEEXTRACTEAST"); }
    std::string sleExtractEast(const std::string& value) { return setzeFeld("SLEEXTRACTEAST", value); }
    std::string sleExtractNorth() const { return FieldGet("SLEEXTRACTNORTH"); }
    std::string sleExtractNorth(const std::string& value) { return setzeFeld("SLEEXTRACTNORTH", value); }
    std::string sleExtractSouth() const { return FieldGet("SLEEXTRACTSOUTH"); }
    std::string sleExtractSouth(const std::string& value) { return setzeFeld("SLEEXTRACTSOUTH", value); }

protected:
    // Runs write as the program, not the user: the keystroke filter leaves what it writes alone.
    template <class Write>
    auto alsProgramm(Write write)
    {
        const bool vorher = _lSetzt;
        _lSetzt = true;
        struct Zurueck {
            bool& setzt;
            bool vorher;
            ~Zurueck() { setzt = vorher; }
        } zurueck{_lSetzt, vorher};
        return write();
    }

    bool _lSetzt = false; // the program sets a field's text, not the user (no keystroke filter)
    std::vector<Control*> _aControls;
    std::vector<FormArt> _aArten; // the kind of each control, in id order
    std::map<std::string, Control*> _aNachName;
    std::vector<std::string> _aNamen; // control names in id order

private:
    // Writes a field as the program, through FieldPut.
    std::string setzeFeld(const char* name, const std::string& value)
    {
        return alsProgramm([&] { return FieldPut(name, value); });
    }
};

// The chosen files (GewaehlteDateien) are the window's own fields, _cDateiAnalyse ... _cDateiImportZiel.
class DtaCalcTools : public DtaCalcTools_VO, public DtaCalcToolsDienste, public GewaehlteDateien {
public:
    // Builds the window in the owner's canvas (the shell), sets state.goDtaCalcTools, announces
    // itself to the shell, applies colours, size, tooltips and language, and erases the protocol
    // file of the previous run. Not shown.
    explicit DtaCalcTools(Window* owner);
    ~DtaCalcTools() override;

    // How the start buttons make the window of an operation: the subsystems that build those
    // windows register their makers here. The window made is ownerless and deletes itself when it
    // is destroyed.
    using Fabrik = std::function<StartFenster*()>;
    static void setFabrik(Operation op, Fabrik fabrik);

    // ---- DtaCalcToolsDienste ----
    Window* fenster() override { return this; }
    void groessenNeu() override;
    void sprache() override;
    void tooltipNeu() override;
    void farbenNeu() override;
    void butEditProtoDatei() override;
    void menueStart(const std::string& id) override;

    // ---- Window ----
    void paint() override;
    LRESULT Dispatch(Event& event) override;
    void EditChange(Event& event) override;
    void EditFocusChange(Event& event) override;
    void Destroy() override;

    // ---- Run support for the operation windows ----
    void controlsAusschalten();
    void controlsEinschalten();
    // BUTICON shown or hidden (the running window's blink).
    void zeigeIcon(bool sichtbar);
    // Appends an entry to the protocol file; a write that fails is reported in the error box.
    void schreibeProto(const std::string& text);

    // ---- Buttons ----
    void butStandard();
    void butHilfe();
    void butBeenden();
    void butInfo();
    void butDruckErg();
    void butSpeichErg();
    void butWeb(const std::string& button);
    // A file choice of that member of the choice tables (BUTANALYSEOPEN ... BUTEXTRACTCREATE).
    WahlAusgang dateiWahl(const DateiFeld& feld);
    // The nine starts (BUTANALYSESTART ...): window first, then the checks, then AKTUALISIEREN on
    // the window found or made.
    void starte(Operation op);
    void butPolyStop();
    void butShiftStop();

    // ---- Fields ----
    const std::vector<std::string>& aTexte() const { return _aTexte; }
    // The window that shows the protocol file when no program of the system does; null before.
    TextFileBox* protokollFenster() const { return _oProtoFenster.get(); }

private:
    void befehle();
    // A start whose registry search is done: offen is the operation's open window, null for none.
    void starte(Operation op, WerkzeugFenster* offen);
    DateiWahlUmgebung wahlUmgebung(const DateiFeld& feld, SingleLineEdit* edit);
    bool frage(const std::string& text);
    void fehler(const std::string& text);
    void hinweis(const std::string& text);
    void setzeText(Control* c, const std::string& text);
    // Shows the text read from the protocol file in the program's own window (window text 27, with
    // the file's path, as its caption).
    bool zeigeProtokollFenster(const std::string& file, const std::string& text);

    std::vector<Control*> _aDateiFelder; // SLEANALYSEDATEI, SLEGITTERDATEI, SLEPOLYDATEI
    std::vector<std::string> _aTexte;
    Protokoll _oProtokoll;
    std::unique_ptr<TextFileBox> _oProtoFenster;
    bool _lAus = false;   // the panel is switched off for a run
};
