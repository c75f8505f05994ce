// The nine operations and starting and stopping them from the tools window: the table of what the
// program knows each operation by, the checks a start button makes before it hands its window the
// parameters, the stop request, and the keystroke filter and
// normalisation of the four extraction bounds fields.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class Operation { Analyse, Gitter, Poly, Shift, Ascii, Binary, Export, Import, Extract };

// Everything the program knows an operation by: its window in the registry, the language file, the
// menus, the settings and the help, and the tools window's group that starts it.
struct OperationDaten {
    Operation op;
    const char* cId;         // registry id of its window, "ASCII"
    const char* cKlasse;     // window class and language-file section, "DLGASCII"
    const char* cName;       // registry name, "mvk_Ascii"
    const char* cMenue;      // its Window-menu item, checked while the window is open
    const char* cSektion;    // settings section of the window's placement
    const char* cHilfe;      // help topic
    const char* cStart;      // the tools window's start button, "BUTASCIISTART"
    const char* cMenueStart; // the Program menu's start command, "PROASCIISTART"
    const char* cStopp;      // the tools window's stop button enabled during a run ("" for none)
    int nHinweis;            // notice when one of its file fields is empty: 11 or 10
    bool lBlinkt;            // the tools window's icon button blinks during its runs
};
const std::vector<OperationDaten>& operationen();
const OperationDaten& operationDaten(Operation op);
// The row of a registry id; null for an unknown id.
const OperationDaten* operationVonId(const std::string& id);

// The parameters a start hands its window, in the order of the window's run. The one-file
// operations (analysis and maps) keep their file in cQuelle.
struct LaufParameter {
    std::string cQuelle;
    std::string cZiel;
    double fWest = 0.0;
    double fOst = 0.0;
    double fNord = 0.0;
    double fSued = 0.0;
    std::uint16_t nGitter = 0;

    static LaufParameter datei(const std::string& file) { return paar(file, {}); }
    static LaufParameter paar(const std::string& quelle, const std::string& ziel)
    {
        LaufParameter p;
        p.cQuelle = quelle;
        p.cZiel = ziel;
        return p;
    }
    static LaufParameter gebiet(const std::string& quelle, const std::string& ziel, double west, double ost,
                                double nord, double sued)
    {
        LaufParameter p = paar(quelle, ziel);
        p.fWest = west;
        p.fOst = ost;
        p.fNord = nord;
        p.fSued = sued;
        return p;
    }
    static LaufParameter gitter(const std::string& quelle, const std::string& ziel, std::uint16_t n)
    {
        LaufParameter p = paar(quelle, ziel);
        p.nGitter = n;
        return p;
    }
};

// What a run of an operation window needs of its window and of the program, for the dialogs and
// the map views alike (each adds its own). Missing functions are skipped; a missing question counts
// as the answer No.
struct LaufRueckrufe {
    std::function<bool(const std::string& frage)> fragen;       // modal Yes/No, title gcProgramm
    std::function<void()> controlsAusschalten;                  // the window's CONTROLSAUSSCHALTEN
    std::function<void()> controlsEinschalten;                  // the window's CONTROLSEINSCHALTEN
    std::function<void()> timerStart;                           // timer 1, 333 ms, on the window
    std::function<void()> timerStop;                            // KillTimer 1
    std::function<void(const std::string& text, bool force)> meldungFehler;
    std::function<void(const std::string& text)> meldungErfolg;
    std::function<void(const std::string& text)> schreibeProto; // DtaCalcTools::schreibeProto
};

// The result of the checks of one start.
struct StartPruefung {
    bool lOk = false;         // hand the parameters to the window
    int nBox = 0;             // 0 no box, 1 error box, 2 notice box
    std::string cMeldung;     // the box text
    LaufParameter parameter;  // the file field texts, unchanged, and the bounds or sub-grid number
};

// The checks of a start, in the order the start makes them after it has brought up the window:
// the sub-grid number (export, import: text 26 for 0), the bounds (extraction: 21, 22), then the
// file fields (notice 11 or 10). The operation's fields are those of the form's field table
// (formFelder.h); feld gives the text of a field by its control name.
StartPruefung pruefeStart(Operation op, const std::function<std::string(const std::string& feldName)>& feld,
                          const std::vector<std::string>& texte);

// The sub-grid number of a number field: its numeric value as an unsigned 16-bit number.
std::uint16_t gitterNummer(const std::string& text);

// The bounds test alone: 0 when the bounds pass, else the window text number (21 or 22).
// The extent test allows a difference that is 0.1 in decimal but slightly less in binary.
int pruefeGrenzen(double west, double ost, double nord, double sued);

// A stop button: sets glStop when glBusy is set and the map window with the button's id exists.
// Returns whether the stop was requested.
bool stopAnfordern(bool fensterVorhanden);

// The keystroke filter of a bounds field after a change: text is the field's text, caret the
// caret position after the change (characters from the start). The character before the caret is
// kept, converted ("," to ".") or removed; the result carries the new text and caret.
struct EditFilter {
    std::string cText;
    int nCaret = 0;
    bool lGeaendert = false; // the text or caret must be set back into the field
};
EditFilter filterGrenzenTaste(const std::string& text, int caret);

// The normalisation of a bounds field that loses the focus: an empty or blank text stays, any
// other becomes the number with "." as decimal mark, trailing zeros removed down to one decimal.
std::string normiereGrenzenText(const std::string& text);
