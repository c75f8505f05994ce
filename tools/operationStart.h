// Starting and stopping operations from the tools window: the checks a start button makes before
// it hands its window the parameters, the stop request, and the keystroke filter and
// normalisation of the four extraction bounds fields.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class StartOp { Analyse, Gitter, Poly, Shift, Ascii, Binary, Export, Import, Extract };

// One row of the start table.
struct StartEintrag {
    StartOp op;
    const char* cMethode;               // "BUTANALYSESTART"
    const char* cId;                    // registry id of the operation's window, "ANALYSE"
    const char* cKlasse;                // window class, "DLGANALYSE"
    std::vector<const char*> aFelder;   // file fields handed on, in order
    int nHinweis;                       // notice when a file field is empty: 11 or 10
};
const std::vector<StartEintrag>& startTabelle();
const StartEintrag& startEintrag(StartOp op);

// The result of the checks of one start.
struct StartPruefung {
    bool lOk = false;           // hand the parameters to the window's aktualisieren
    int nBox = 0;               // 0 no box, 1 error box, 2 notice box
    std::string cMeldung;       // the box text
    std::vector<std::string> aDateien; // the file field texts, unchanged, in the table's order
    std::uint16_t nGitter = 0;  // export and import: the sub-grid number
    double fWest = 0, fOst = 0, fNord = 0, fSued = 0; // extraction: the bounds
};

// The checks of a start, in the order the start makes them after it has brought up the window:
// the sub-grid number (export, import: text 26 for 0), the bounds (extraction: 21, 22), then the
// file fields (notice 11 or 10). feld gives the text of a field by its control name.
StartPruefung pruefeStart(StartOp op, const std::function<std::string(const std::string& feldName)>& feld,
                          const std::vector<std::string>& texte);

// The sub-grid number of a number field: its numeric value as an unsigned 16-bit number.
std::uint16_t gitterNummer(const std::string& text);

// The bounds test alone: 0 when the bounds pass, else the window text number (21 or 22).
// The extent test allows a difference that is 0.1 in decimal but slightly less in binary.
int pruefeGrenzen(double west, double ost, double nord, double sued);

// A stop button: sets glStop when glBusy is set and the map window with the button's id exists.
// Returns whether the stop was requested.
bool stopAnfordern(bool fensterVorhanden);

// The names of the four bounds fields.
bool istGrenzenFeld(const std::string& controlName);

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
