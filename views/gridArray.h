// The grid array of a map view and the view's aktualisieren without its window: reading the
// sub-grid limits of an NTv2 file through the geodetic library, the same-file question, the busy
// state, the protocol lines and the messages; and the busy frame of the two long maps' paint.
#pragma once

#include "operations/operationRun.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class KartenArt { Gitter, Poly, Shift };

// The operation of a view's kind, and its row of the operation table.
Operation kartenOperation(KartenArt art);
const OperationDaten& kartenDaten(KartenArt art);

// One row of the grid array: south, north, east, west, latitude increment, longitude increment
// (degrees, east positive). Row 0 is the file's extent (its increments are 0).
using GitterZeile = std::array<double, 6>;

struct GitterArray {
    std::vector<GitterZeile> aZeilen;
    bool leer() const { return aZeilen.empty(); }
    size_t gitterAnzahl() const { return aZeilen.empty() ? 0 : aZeilen.size() - 1; }
};

// Reads the array: the sub-grid count (binary; with asciiAuch also ASCII after binary failed),
// then the records. FALSE with the library's error text; the array is unchanged then.
bool ladeGitterArray(const std::string& file, bool asciiAuch, GitterArray& array, std::string& fehler);

// What a view lends its run. Missing functions are skipped; a missing question counts as No.
// What a view's run needs beyond what every operation window lends its run.
struct KartenUmgebung : LaufRueckrufe {
    std::function<void()> paintNew; // full repaint: calls the view's PAINT at once
};

// The data and run state of one view.
class KartenLauf {
public:
    explicit KartenLauf(KartenArt art) : _art(art) {}

    KartenArt art() const { return _art; }

    // The view's aktualisieren(cFile).
    LaufAusgang aktualisieren(const std::string& file, const std::vector<std::string>& texte, const KartenUmgebung& u);

    // ISPAINTED: the array has at least one row.
    bool isPainted() const { return !_aGitter.leer(); }

    const GitterArray& gitter() const { return _aGitter; }
    void setGitter(GitterArray a) { _aGitter = std::move(a); } // tests and benchmarks
    const std::string& datei() const { return _cDatei; }
    void setDatei(const std::string& f) { _cDatei = f; }
    const std::string& dateiLetzt() const { return _cDateiLetzt; }

    // The busy frame of a long map's paint. paintBeginnen: FALSE while glBusy is set (draw
    // nothing); otherwise clears the stop mark. rahmenAn: with data, glBusy, timer and controls
    // off. paintBeenden: controls on and timer off when the frame was on; a seen stop clears
    // glStop, marks the stop and sets the same-file marker to "XXX"; glBusy cleared. A paint given
    // up for a canvas of another size (abgeloest) hands a stop it saw on to the view's next paint,
    // which follows at once for the new canvas and ends as stopped (a new start of the run drops it).
    bool paintBeginnen();
    void rahmenAn(const KartenUmgebung& u);
    void paintBeenden(const KartenUmgebung& u, bool abgeloest = false);
    bool abbruch() const { return _lAbbruch; }

    // A failure of the library while a long map loads its file for drawing: the text shown by
    // aktualisieren in place of the success box (empty when none).
    void setLadeFehler(const std::string& text) { _cLadeFehler = text; }
    const std::string& ladeFehler() const { return _cLadeFehler; }

private:
    KartenArt _art;
    GitterArray _aGitter;
    std::string _cDatei;
    std::string _cDateiLetzt;
    bool _lErsterAufruf = true;
    bool _lAbbruch = false;
    bool _lRahmenAn = false;
    bool _lStopFolgt = false; // a stop seen by a paint given up, for the paint that follows
    std::string _cLadeFehler;
};
