// Grid array loading and the views' runs.
#include "views/gridArray.h"

#include "foundation/programState.h"
#include "tools/ntv2Lesen.h"
#include "tools/windowText.h"

#include "pravix.h"

// Gitter leaves the switch and shares the final return with any value outside the three
// enumerators, so every input yields an operation.
Operation kartenOperation(KartenArt art)
{
    switch (art) {
    case KartenArt::Poly: return Operation::Poly;
    case KartenArt::Shift: return Operation::Shift;
    case KartenArt::Gitter: break;
    }
    return Operation::Gitter;
}

const OperationDaten& kartenDaten(KartenArt art) { return operationDaten(kartenOperation(art)); }

bool ladeGitterArray(const std::string& file, bool asciiAuch, GitterArray& array, std::string& fehler)
{
    std::uint16_t count = 0;
    // Kind 0 is tried alone unless asciiAuch adds kind 1; the lambda asks the library for the
    // sub-grid count of each kind tried and writes it into count.
    const int kind = liesNtv2Art(
        file, asciiAuch ? std::vector<int>{0, 1} : std::vector<int>{0},
        [&](int k) { return getntvgridcount(file.c_str(), k, &count) != 0; }, fehler);
    if (kind < 0)
        return false;
    // Six doubles per record plus one spare record: a count of 3 gives a buffer of 24 doubles.
    std::vector<double> records(static_cast<size_t>(count) * 6 + 6);
    double extent[4] = {0, 0, 0, 0};
    std::uint16_t found = 0;
    if (getntvgridarray(file.c_str(), kind, 0, records.data(), extent, 0, count, &found) == 0) {
        fehler = ntv2LibFehler();
        return false;
    }
    GitterArray neu;
    neu.aZeilen.push_back({extent[0], extent[1], extent[2], extent[3], 0.0, 0.0});
    // Bounded by count as well as found, so a larger found never reads past the records the buffer
    // was sized for.
    for (std::uint16_t j = 0; j < found && j < count; ++j) {
        GitterZeile z{};
        for (size_t c = 0; c < 6; ++c)
            z[c] = records[j * 6u + c];
        neu.aZeilen.push_back(z);
    }
    // The array is replaced only after every step succeeded; each failure above returns first and
    // leaves it as it was.
    array = std::move(neu);
    return true;
}

LaufAusgang KartenLauf::aktualisieren(const std::string& file, const std::vector<std::string>& texte,
                                      const KartenUmgebung& u)
{
    if (state.glBusy)
        return LaufAusgang::Beschaeftigt;
    const bool gitter = _art == KartenArt::Gitter;
    // A repeated file, other than on the first call, asks question text 6 for the sub-grid map and
    // 7 otherwise; a No, or no question function, ends the run without loading.
    if (!_lErsterAufruf && file == _cDateiLetzt &&
        !(u.fragen && u.fragen(fensterText(texte, gitter ? 6 : 7))))
        return LaufAusgang::Verneint;
    _lErsterAufruf = false;
    _lStopFolgt = false;
    _cDatei = file;
    _cDateiLetzt = file;
    // An empty name repaints and reports success without reading a file, setting the busy state or
    // writing the protocol.
    if (istLeer(file)) {
        if (u.paintNew)
            u.paintNew();
        return LaufAusgang::Erfolg;
    }

    state.glBusy = true;
    seteventloop(1);
    if (u.timerStart)
        u.timerStart();
    if (u.controlsAusschalten)
        u.controlsAusschalten();

    std::string fehler;
    const bool ok = ladeGitterArray(file, gitter, _aGitter, fehler);
    if (!ok && u.meldungFehler)
        u.meldungFehler(file + ":" + kCrLf + fehler, true);

    // Undoes the busy set-up in reverse order; each loading path below calls it exactly once.
    auto busyAus = [&] {
        if (u.controlsEinschalten)
            u.controlsEinschalten();
        seteventloop(0);
        if (u.timerStop)
            u.timerStop();
        state.glBusy = false;
    };
    const std::string erfolg = ersetzeErstes(fensterText(texte, 3), file);
    auto protokoll = [&] {
        if (u.schreibeProto) {
            u.schreibeProto(fensterText(texte, 2) + kCrLf);
            u.schreibeProto(erfolg + kCrLf + kCrLf);
        }
        if (u.meldungErfolg)
            u.meldungErfolg(erfolg);
    };

    // The sub-grid map paints inside the busy frame; the other two paint only after it is lifted,
    // because their paint sets up its own frame through rahmenAn.
    if (gitter) {
        if (ok) {
            if (u.paintNew)
                u.paintNew();
            protokoll();
        } else if (u.meldungFehler) {
            u.meldungFehler(fensterText(texte, 4), false);
        }
        busyAus();
        return ok ? LaufAusgang::Erfolg : LaufAusgang::Fehler;
    }

    busyAus();
    if (!ok) {
        // A stop pressed during a read that failed must not stop the next map.
        state.glStop = false;
        return LaufAusgang::Fehler;
    }
    // Cleared before paintNew, so only a load failure recorded during this repaint takes the place
    // of the success box.
    _cLadeFehler.clear();
    if (u.paintNew)
        u.paintNew();
    if (!_cLadeFehler.empty()) {
        if (u.meldungFehler)
            u.meldungFehler(file + ":" + kCrLf + _cLadeFehler, true);
        return LaufAusgang::Fehler;
    }
    // _lAbbruch is set by paintBeenden when this repaint saw a stop.
    if (_lAbbruch) {
        if (u.meldungFehler)
            u.meldungFehler(fensterText(texte, 4), false);
        return LaufAusgang::Fehler;
    }
    protokoll();
    return LaufAusgang::Erfolg;
}

bool KartenLauf::paintBeginnen()
{
    if (state.glBusy)
        return false;
    _lAbbruch = false;
    _lRahmenAn = false;
    // A stop handed on by a paint that was given up becomes glStop, so this paint ends at once as
    // stopped.
    if (_lStopFolgt) {
        _lStopFolgt = false;
        state.glStop = true;
    }
    return true;
}

void KartenLauf::rahmenAn(const KartenUmgebung& u)
{
    state.glBusy = true;
    _lRahmenAn = true;
    if (u.timerStart)
        u.timerStart();
    if (u.controlsAusschalten)
        u.controlsAusschalten();
}

void KartenLauf::paintBeenden(const KartenUmgebung& u, bool abgeloest)
{
    if (_lRahmenAn) {
        if (u.controlsEinschalten)
            u.controlsEinschalten();
        if (u.timerStop)
            u.timerStop();
    }
    _lRahmenAn = false;
    if (state.glStop) {
        state.glStop = false;
        _lAbbruch = true;
        // The marker differs from the file just run, so a following aktualisieren for a file with
        // any other name reloads it without the same-file question.
        _cDateiLetzt = "XXX";
        _lStopFolgt = abgeloest;
    }
    state.glBusy = false;
}
