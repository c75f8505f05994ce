// The runs of the six operation dialogs without their windows: the common run sequence (busy
// guard, same-parameters question, busy state, library steps with the result text growing, the
// report of a failure, success and failure ends, return to idle in one place) and the steps of
// the analysis, the two conversions, the area extraction and the sub-grid export and import.
// A dialog keeps one OperationRun and calls aktualisieren() from its own aktualisieren with its
// window texts and a LaufUmgebung made of its own controls and of the program's services.
#pragma once

#include "tools/operationStart.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// What a dialog's run needs beyond what every operation window lends its run.
struct LaufUmgebung : LaufRueckrufe {
    std::function<void(const std::string& text)> zeigeErgebnis; // the result field MLEDATEIPARA
    // Reads a file's header text (kind 0 binary, 1 ASCII); FALSE when the file cannot be read.
    // Empty: the library's reader. Tests put a reader here that fails for one file.
    std::function<bool(const std::string& file, int kind, std::string& text)> kopfLesen;
};

// What one call of aktualisieren did.
enum class LaufAusgang {
    Beschaeftigt, // glBusy was set: nothing happened
    Verneint,     // the repeat question was not answered Yes: nothing happened
    Erfolg,
    Fehler
};

// The window texts of a dialog that the common sequence uses.
struct LaufTexte {
    int nFrage;      // question before a repeated run
    int nErsteZeile; // first line of the result
    int nErfolg;     // success message
    int nFehler;     // failure message (unforced)
};
LaufTexte laufTexte(Operation op);

// The six operations that run in a dialog, in the order of the Window menu.
const std::vector<Operation>& dialogOperationen();

// The run of one dialog with its parameter fields (latest run and same-parameters markers).
class OperationRun {
public:
    explicit OperationRun(Operation op);

    Operation operation() const { return _op; }

    // The dialog's aktualisieren: runs the operation once with these parameters.
    LaufAusgang aktualisieren(const LaufParameter& p, const std::vector<std::string>& texte, const LaufUmgebung& u);

    // The dialog's language change, after it has loaded its new texts: after a successful run the
    // result text is rebuilt in the new language from the read-only steps (headers of source and
    // target read again). No file is written, no protocol entry, no success box, and the
    // same-parameters markers stay. Returns nullopt when there is no result text to rebuild.
    std::optional<LaufAusgang> spracheNeu(const std::vector<std::string>& texte, const LaufUmgebung& u);

    // TRUE when every parameter equals its marker (the run would ask the repeat question).
    bool gleicheParameter(const LaufParameter& p) const;
    bool hatGelaufen() const { return _lGelaufen; }

    // The parameters of the latest run (before the first run: the same-parameters markers).
    const LaufParameter& aktuell() const { return _letzt; }
    // The result text of the latest run ("" after a failure and before the first run).
    const std::string& ergebnis() const { return _cErgebnis; }
    // Import: the number of the imported sub-grid in the target (0 before a successful import).
    std::uint16_t neueNummer() const { return _nNeu; }

private:
    // The steps of one run with its parameters; ohneArbeit: only the read-only steps.
    bool schritte(const LaufParameter& p, const std::vector<std::string>& t, const LaufUmgebung& u, bool ohneArbeit);
    bool analyse(const LaufParameter& p, const std::vector<std::string>& t, const LaufUmgebung& u);
    bool konvertiere(const LaufParameter& p, const std::vector<std::string>& t, const LaufUmgebung& u,
                     bool ohneArbeit);
    bool extrahiere(const LaufParameter& p, const std::vector<std::string>& t, const LaufUmgebung& u,
                    bool ohneArbeit);
    bool uebertrage(const LaufParameter& p, const std::vector<std::string>& t, const LaufUmgebung& u,
                    bool ohneArbeit);
    void melde(const std::string& datei, const LaufUmgebung& u);
    void zeige(const LaufUmgebung& u) const;

    Operation _op;
    LaufParameter _letzt; // the parameters of the latest run, or the markers before the first
    std::string _cErgebnis;
    std::string _cText; // the result text while a run builds it
    std::uint16_t _nNeu = 0;
    bool _lGelaufen = false; // a run has got past the busy guard and the repeat question
    bool _lErfolg = false;   // the latest run succeeded: its text can be rebuilt
};

// One area of the extraction: south, north, east, west in degrees.
struct GitterGrenzen {
    // Row 0 is the union of all sub-grids (south, north, east, west); rows 1.. one per sub-grid
    // in the order of the text, 4 values (7 with the detail switch). A value the text does not
    // give is NaN.
    std::vector<std::vector<double>> aZeilen;
    bool vollstaendig() const; // the union row holds four numbers
};

// DLGEXTRACT:TEXT2GITTER: the limits of the sub-grids read from a sub-grid header text of the
// library, with the labels of the interface language (state.gcSprache "ger" or another).
GitterGrenzen text2Gitter(const std::string& text, bool detail);

// A bound line of the extraction: label, ": ", the value, a blank, the unit and a line break.
std::string grenzZeile(const std::string& label, double value, const std::string& unit);
