// The runs of the operation dialogs.
#include "operations/operationRun.h"

#include "foundation/fastString.h"
#include "foundation/normNum.h"
#include "foundation/programState.h"
#include "tools/ntv2Lesen.h"
#include "tools/windowText.h"

#include "pravix.h"

#include <cmath>
#include <limits>

namespace {

// kMarke fills the path fields set before the first run, so only parameters with these exact paths
// match them then.
const char* const kMarke = "XXX";
// The four extraction limits start at this value for the same comparison.
constexpr double kGrenzMarke = 1000.0;
// Window text of the extraction for a sub-grid text whose limits cannot be read.
constexpr int kExtractGrenzenUnlesbar = 17;

// A null pointer from the library becomes an empty string.
std::string kopie(const char* text) { return text ? std::string(text) : std::string(); }

std::string libFehler()
{
    const char* text = nullptr;
    geterrorcode(&text);
    return kopie(text);
}

// A reader in the environment replaces getntvheader; a library result of 0 counts as failure and
// leaves text unchanged.
bool header(const std::string& file, int kind, std::string& text, const LaufUmgebung& u)
{
    if (u.kopfLesen)
        return u.kopfLesen(file, kind, text);
    const char* out = nullptr;
    if (getntvheader(file.c_str(), kind, &out) == 0)
        return false;
    text = kopie(out);
    return true;
}

// Sub-grid headers are always read through the library, even when the environment has its own
// header reader.
bool gridHeader(const std::string& file, int kind, std::uint16_t grid, std::string& text)
{
    const char* out = nullptr;
    if (getntvgridheader(file.c_str(), kind, grid, &out) == 0)
        return false;
    text = kopie(out);
    return true;
}

// Turns the busy state on and off in one place, whatever way the run ends.
class BusyState {
public:
    // Sets glBusy, turns the event loop on, starts the timer, then disables the controls; each
    // callback is optional.
    explicit BusyState(const LaufUmgebung& u) : _u(u)
    {
        state.glBusy = true;
        seteventloop(1);
        if (_u.timerStart)
            _u.timerStart();
        if (_u.controlsAusschalten)
            _u.controlsAusschalten();
    }
    // Undoes the steps in reverse: controls on, event loop off, timer stopped, glBusy cleared
    // last, on every return path.
    ~BusyState()
    {
        if (_u.controlsEinschalten)
            _u.controlsEinschalten();
        seteventloop(0);
        if (_u.timerStop)
            _u.timerStop();
        state.glBusy = false;
    }
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;

private:
    // Only a reference is kept, so the environment must outlive the guard, as it does within
    // aktualisieren and spracheNeu.
    const LaufUmgebung& _u;
};

double nan() { return std::numeric_limits<double>::quiet_NaN(); }

} // namespace

const std::vector<Operation>& dialogOperationen()
{
    static const std::vector<Operation> d = {Operation::Analyse, Operation::Ascii,  Operation::Binary,
                                             Operation::Extract, Operation::Export, Operation::Import};
    return d;
}

// Window text numbers for question, first line, success and failure; e.g. Export asks with text 2
// and reports failure with text 10. Other operations get the analysis numbers.
LaufTexte laufTexte(Operation op)
{
    switch (op) {
    case Operation::Analyse: return {9, 2, 7, 8};
    case Operation::Ascii:
    case Operation::Binary:
    case Operation::Extract: return {7, 2, 5, 6};
    case Operation::Export:
    case Operation::Import: return {2, 3, 9, 10};
    default: break; // the maps run in their views
    }
    return {9, 2, 7, 8};
}

// Only compared fields get markers: analysis its source, conversions source and target, extraction
// also the four limits, export and import the target.
OperationRun::OperationRun(Operation op) : _op(op)
{
    switch (op) {
    case Operation::Analyse: _letzt.cQuelle = kMarke; break;
    case Operation::Ascii:
    case Operation::Binary:
        _letzt.cQuelle = kMarke;
        _letzt.cZiel = kMarke;
        break;
    case Operation::Extract:
        _letzt.cQuelle = kMarke;
        _letzt.cZiel = kMarke;
        _letzt.fWest = _letzt.fOst = _letzt.fNord = _letzt.fSued = kGrenzMarke;
        break;
    case Operation::Export:
    case Operation::Import: _letzt.cZiel = kMarke; break;
    default: break;
    }
}

bool OperationRun::gleicheParameter(const LaufParameter& p) const
{
    // Each operation compares just its own fields, source first; extraction limits are compared
    // exactly, so 1.0 and 1.0000001 differ.
    if (p.cQuelle != _letzt.cQuelle)
        return false;
    if (_op == Operation::Analyse)
        return true;
    if (p.cZiel != _letzt.cZiel)
        return false;
    if (_op == Operation::Extract)
        return p.fWest == _letzt.fWest && p.fOst == _letzt.fOst && p.fNord == _letzt.fNord && p.fSued == _letzt.fSued;
    if (_op == Operation::Export || _op == Operation::Import)
        return p.nGitter == _letzt.nGitter;
    return true;
}

void OperationRun::zeige(const LaufUmgebung& u) const
{
    if (u.zeigeErgebnis)
        u.zeigeErgebnis(_cText);
}

void OperationRun::melde(const std::string& datei, const LaufUmgebung& u)
{
    // The report is the file name, a colon, a line break and the library's last error text.
    const std::string text = datei + ":" + kCrLf + libFehler();
    if (u.meldungFehler)
        u.meldungFehler(text, true);
}

LaufAusgang OperationRun::aktualisieren(const LaufParameter& p, const std::vector<std::string>& texte,
                                        const LaufUmgebung& u)
{
    // A run already in progress (glBusy) blocks this one before any state changes.
    if (state.glBusy)
        return LaufAusgang::Beschaeftigt;
    const LaufTexte lt = laufTexte(_op);
    // With the same parameters the run goes on only if a question callback exists and answers Yes.
    if (gleicheParameter(p) && !(u.fragen && u.fragen(fensterText(texte, lt.nFrage))))
        return LaufAusgang::Verneint;
    // Parameters are stored before the steps, so a failed run also becomes the latest and
    // repeating it asks the question.
    _letzt = p;
    _lGelaufen = true;
    _lErfolg = false;

    // The guard lives to the end of the function, so the success or failure message is shown while
    // glBusy is still set.
    BusyState busy(u);
    const bool ok = schritte(p, texte, u, false);
    if (ok) {
        _cErgebnis = _cText;
        zeige(u);
        if (u.schreibeProto)
            u.schreibeProto(_cErgebnis + kCrLf);
        std::string erfolg = fensterText(texte, lt.nErfolg);
        // Export and import apply ersetzeErstes twice, first with the source, then the target; the
        // others use ersetzeAlle with the source.
        if (_op == Operation::Export || _op == Operation::Import)
            erfolg = ersetzeErstes(ersetzeErstes(erfolg, p.cQuelle), p.cZiel);
        else
            erfolg = ersetzeAlle(erfolg, p.cQuelle);
        if (u.meldungErfolg)
            u.meldungErfolg(erfolg);
        _lErfolg = true;
    } else {
        // On failure the stored result and the result field are emptied before the failure text is
        // reported.
        _cErgebnis.clear();
        if (u.zeigeErgebnis)
            u.zeigeErgebnis(std::string());
        if (u.meldungFehler)
            u.meldungFehler(fensterText(texte, lt.nFehler), false);
    }
    return ok ? LaufAusgang::Erfolg : LaufAusgang::Fehler;
}

std::optional<LaufAusgang> OperationRun::spracheNeu(const std::vector<std::string>& texte, const LaufUmgebung& u)
{
    // Only a successful run has a result text to translate; the target is never written again, as
    // the user may have changed it since (a sub-grid imported into an extracted area).
    if (!hatGelaufen() || !_lErfolg)
        return std::nullopt;
    // The busy check follows the success check, so a dialog without a successful run gets nullopt
    // even while busy.
    if (state.glBusy)
        return LaufAusgang::Beschaeftigt;
    BusyState busy(u);
    // The latest parameters are replayed with ohneArbeit, so only the reading steps run.
    if (schritte(_letzt, texte, u, true)) {
        _cErgebnis = _cText;
        zeige(u);
        return LaufAusgang::Erfolg;
    }
    // A failed rebuild clears _lErfolg, so later language changes return nullopt until a new run
    // succeeds.
    _lErfolg = false;
    _cErgebnis.clear();
    if (u.zeigeErgebnis)
        u.zeigeErgebnis(std::string());
    return LaufAusgang::Fehler;
}

bool OperationRun::schritte(const LaufParameter& p, const std::vector<std::string>& t, const LaufUmgebung& u,
                            bool ohneArbeit)
{
    switch (_op) {
    case Operation::Analyse: return analyse(p, t, u);
    case Operation::Ascii:
    case Operation::Binary: return konvertiere(p, t, u, ohneArbeit);
    case Operation::Extract: return extrahiere(p, t, u, ohneArbeit);
    case Operation::Export:
    case Operation::Import: return uebertrage(p, t, u, ohneArbeit);
    default: break;
    }
    return false;
}

bool OperationRun::analyse(const LaufParameter& p, const std::vector<std::string>& t, const LaufUmgebung& u)
{
    const std::string& file = p.cQuelle;
    // Each step appends to _cText and shows it, so the result field grows while the library works.
    _cText = fensterText(t, 2) + kCrLf + kCrLf;
    zeige(u);
    std::string text;
    std::string fehler;
    const int kind = liesNtv2Art(file, {0, 1}, [&](int k) { return header(file, k, text, u); }, fehler);
    // A negative kind is a failure whose text comes from fehler, not from the library's error
    // code.
    if (kind < 0) {
        // An evidently binary file gets the binary reader's error, which says what is wrong.
        if (u.meldungFehler)
            u.meldungFehler(file + ":" + kCrLf + fehler, true);
        return false;
    }
    _cText += fensterText(t, kind == 0 ? 3 : 4);
    _cText += std::string(kCrLf) + kCrLf + fensterText(t, 5) + ": " + file + kCrLf + kCrLf + text;
    zeige(u);
    // The header of sub-grid 0 follows, read with the detected kind.
    if (!gridHeader(file, kind, 0, text)) {
        melde(file, u);
        return false;
    }
    _cText += kCrLf + fensterText(t, 6) + kCrLf + text;
    return true;
}

bool OperationRun::konvertiere(const LaufParameter& p, const std::vector<std::string>& t, const LaufUmgebung& u,
                               bool ohneArbeit)
{
    const bool ascii = _op == Operation::Ascii;
    const std::string& src = p.cQuelle;
    const std::string& dst = p.cZiel;
    _cText = fensterText(t, 2) + kCrLf + kCrLf;
    zeige(u);
    std::string text;
    // Ascii reads the source as kind 1 and the target as kind 0; Binary the other way round.
    if (!header(src, ascii ? 1 : 0, text, u)) {
        melde(src, u);
        return false;
    }
    _cText += fensterText(t, 3) + kCrLf + text;
    zeige(u);
    // With ohneArbeit the conversion is skipped, but the target header is still read, so the
    // target must still exist.
    if (!ohneArbeit &&
        (ascii ? convntvascii2bin(src.c_str(), dst.c_str()) : convntvbin2ascii(src.c_str(), dst.c_str())) == 0) {
        melde(src, u);
        return false;
    }
    if (!header(dst, ascii ? 0 : 1, text, u)) {
        melde(dst, u);
        return false;
    }
    _cText += kCrLf + fensterText(t, 4) + kCrLf + text;
    return true;
}

std::string grenzZeile(const std::string& label, double value, const std::string& unit)
{
    return label + ": " + normNum(value, 15, true) + " " + unit + kCrLf;
}

bool OperationRun::extrahiere(const LaufParameter& p, const std::vector<std::string>& t, const LaufUmgebung& u,
                              bool ohneArbeit)
{
    const std::string& src = p.cQuelle;
    const std::string& dst = p.cZiel;
    const std::string unit = fensterText(t, 8);
    auto vierZeilen = [&](double w, double e, double s, double n) {
        return grenzZeile(fensterText(t, 9), w, unit) + grenzZeile(fensterText(t, 10), e, unit) +
               grenzZeile(fensterText(t, 11), s, unit) + grenzZeile(fensterText(t, 12), n, unit);
    };
    const double w = p.fWest, e = p.fOst, n = p.fNord, s = p.fSued;
    // The requested limits are listed first, in the order west, east, south, north.
    _cText = fensterText(t, 2) + kCrLf + kCrLf + fensterText(t, 13) + kCrLf + vierZeilen(w, e, s, n);
    zeige(u);

    std::string text;
    if (!header(src, 0, text, u)) {
        melde(src, u);
        return false;
    }
    _cText += kCrLf + fensterText(t, 3) + kCrLf + text;
    std::string grenzen;
    if (!gridHeader(src, 0, 0, grenzen)) {
        melde(src, u);
        return false;
    }
    // The source's limits are the union row parsed from its sub-grid 0 header; unreadable limits
    // end the run with text 17.
    GitterGrenzen gg = text2Gitter(grenzen, false);
    if (!gg.vollstaendig()) {
        if (u.meldungFehler)
            u.meldungFehler(src + ":" + kCrLf + fensterText(t, kExtractGrenzenUnlesbar), true);
        return false;
    }
    const std::vector<double>& ext = gg.aZeilen[0]; // south, north, east, west
    // Overlap is strict: file south 40, north 50, east 10, west -5 with request west 0, east 5,
    // south 45, north 60 passes; a request whose west equals the file's east fails.
    const bool overlap = w < ext[2] && ext[3] < e && s < ext[1] && ext[0] < n;
    if (!overlap) {
        if (u.meldungFehler)
            u.meldungFehler(fensterText(t, 16), true);
        return false;
    }
    _cText += kCrLf + fensterText(t, 14) + kCrLf + vierZeilen(ext[3], ext[2], ext[0], ext[1]);
    zeige(u);

    // The target is cut with the requested limits, not with their intersection with the file.
    if (!ohneArbeit && convntvbin2area(src.c_str(), dst.c_str(), w, e, s, n) == 0) {
        melde(src, u);
        return false;
    }
    if (!header(dst, 0, text, u)) {
        melde(dst, u);
        return false;
    }
    _cText += kCrLf + fensterText(t, 4) + kCrLf + text;
    if (!gridHeader(dst, 0, 0, grenzen)) {
        melde(dst, u);
        return false;
    }
    gg = text2Gitter(grenzen, false);
    if (!gg.vollstaendig()) {
        if (u.meldungFehler)
            u.meldungFehler(dst + ":" + kCrLf + fensterText(t, kExtractGrenzenUnlesbar), true);
        return false;
    }
    const std::vector<double>& neu = gg.aZeilen[0];
    _cText += kCrLf + fensterText(t, 15) + kCrLf + vierZeilen(neu[3], neu[2], neu[0], neu[1]);
    return true;
}

bool OperationRun::uebertrage(const LaufParameter& p, const std::vector<std::string>& t, const LaufUmgebung& u,
                              bool ohneArbeit)
{
    const bool import = _op == Operation::Import;
    const std::string& src = p.cQuelle;
    const std::string& dst = p.cZiel;
    const std::uint16_t grid = p.nGitter;
    _cText = fensterText(t, 3) + kCrLf + kCrLf;
    zeige(u);
    std::string text;
    if (!header(src, 0, text, u)) {
        melde(src, u);
        return false;
    }
    _cText += "--- " + fensterText(t, 4) + " ---" + kCrLf + fensterText(t, 5) + ": " + src + kCrLf + kCrLf + text;
    zeige(u);
    if (!gridHeader(src, 0, grid, text)) {
        melde(src, u);
        return false;
    }
    _cText += kCrLf + fensterText(t, 6) + kCrLf + text;
    zeige(u);
    // With ohneArbeit nothing is transferred and _nNeu keeps the number from the last import,
    // which the target header below uses.
    if (!ohneArbeit) {
        int ok = 0;
        if (import) {
            // _nNeu is reset before the call; the library writes the imported grid's number in the
            // target into neu.
            _nNeu = 0;
            std::uint16_t neu = 0;
            ok = convntvbin2gridimport(src.c_str(), dst.c_str(), grid, &neu, 1);
            _nNeu = neu;
        } else {
            ok = convntvbin2gridexport(src.c_str(), dst.c_str(), grid);
        }
        if (ok == 0) {
            melde(src, u);
            return false;
        }
    }
    if (!header(dst, 0, text, u)) {
        melde(dst, u);
        return false;
    }
    _cText += std::string(kCrLf) + "--- " + fensterText(t, 7) + " ---" + kCrLf + fensterText(t, 5) + ": " + dst +
              kCrLf + kCrLf + text;
    zeige(u);
    // Import shows the target header of the new grid, export that of grid 0.
    if (!gridHeader(dst, 0, import ? _nNeu : 0, text)) {
        melde(dst, u);
        return false;
    }
    _cText += kCrLf + fensterText(t, 8) + kCrLf + text;
    return true;
}

bool GitterGrenzen::vollstaendig() const
{
    // Complete means the union row has at least four entries and none is NaN or infinite.
    if (aZeilen.empty() || aZeilen[0].size() < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(aZeilen[0][static_cast<size_t>(i)]))
            return false;
    return true;
}

GitterGrenzen text2Gitter(const std::string& input, bool detail)
{
    GitterGrenzen g;
    // Row 0 starts as four NaNs and becomes the union below; without any marker it stays so.
    g.aZeilen.push_back(std::vector<double>(4, nan()));
    std::string text;
    // '#' in the input is dropped so that only the inserted markers count.
    for (char c : input)
        if (c != '#')
            text += c;
    text = replaceAll(text, "\r\n", " ");
    const bool ger = state.gcSprache == "ger";
    // Each label of the interface language is replaced by '#', so each value follows a '#'.
    text = replaceAll(text, ger ? "Begrenzung [Grad]: " : "border [degree]: ", "#");
    if (detail) {
        text = replaceAll(text, ger ? "Breite [Grad]: " : "latitude [degree]: ", "#");
        text = replaceAll(text, ger ? "Länge [Grad]: " : "longitude [degree]: ", "#");
        text = replaceAll(text, ger ? "Gitterwerte: " : "grid values: ", "#");
    }
    const size_t n = detail ? 7 : 4;
    size_t pos = 0;
    bool fertig = false;
    // Every n markers form one row; the first missing marker ends the loop, and cells of an
    // incomplete last row stay NaN.
    while (!fertig) {
        for (size_t col = 0; col < n; ++col) {
            size_t at = text.find('#', pos);
            if (at == std::string::npos) {
                fertig = true;
                break;
            }
            if (col == 0)
                g.aZeilen.push_back(std::vector<double>(n, nan()));
            pos = at + 1;
            // Blanks after the marker are skipped, and at most 20 characters go to textWert.
            while (pos < text.size() && text[pos] == ' ')
                ++pos;
            g.aZeilen.back()[col] = textWert(text.substr(pos, 20));
        }
    }
    for (size_t r = 1; r < g.aZeilen.size(); ++r) {
        const std::vector<double>& row = g.aZeilen[r];
        std::vector<double>& u = g.aZeilen[0];
        // Row 1 seeds the union; later rows lower columns 0 and 3 and raise columns 1 and 2. A NaN
        // in a later row compares false and changes nothing, but one in row 1 stays and makes the
        // result incomplete.
        if (r == 1) {
            for (size_t c = 0; c < 4; ++c)
                u[c] = row[c];
            continue;
        }
        if (row[0] < u[0])
            u[0] = row[0];
        if (row[3] < u[3])
            u[3] = row[3];
        if (row[1] > u[1])
            u[1] = row[1];
        if (row[2] > u[2])
            u[2] = row[2];
    }
    return g;
}
