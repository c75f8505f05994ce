// Starting and stopping operations.
#include "tools/operationStart.h"

#include "classlib/utf8Chars.h"
#include "foundation/normNum.h"
#include "foundation/programState.h"
#include "tools/formFelder.h"
#include "tools/windowText.h"

namespace {

// Window text numbers a failed start shows: 21 for bounds out of range or in the wrong order, 22
// for too small an extent, 26 for a sub-grid number of 0.
constexpr int kFehlerGrenzen = 21;
constexpr int kFehlerAusdehnung = 22;
constexpr int kFehlerGitter = 26;
constexpr double kMindestAusdehnung = 0.1;

// A character of the text (one UTF-8 sequence) that is a single ASCII character c.
bool ist(const std::string& zeichen, char c) { return zeichen.size() == 1 && zeichen[0] == c; }

// TRUE for one UTF-8 sequence that is a single ASCII digit 0 to 9.
bool istZiffer(const std::string& zeichen) { return zeichen.size() == 1 && zeichen[0] >= '0' && zeichen[0] <= '9'; }

} // namespace

const std::vector<OperationDaten>& operationen()
{
    using O = Operation;
    // Built once on first call; each Operation value has exactly one row, so operationDaten()
    // finds every op by its row.
    static const std::vector<OperationDaten> tabelle = {
        {O::Analyse, "ANALYSE", "DLGANALYSE", "mvk_Analyse", "MENUE1_3_1", "Analyse", "a_ntv2analyse",
         "BUTANALYSESTART", "PROANALYSESTART", "", 11, false},
        {O::Gitter, "GITTER", "CAWGITTER", "mvk_Grids", "MENUE1_3_2", "Gitter", "a_ntv2gitter", "BUTGITTERSTART",
         "PROGITTERSTART", "", 11, false},
        {O::Poly, "POLY", "CAWPOLY", "mvk_Scopes", "MENUE1_3_3", "Poly", "a_ntv2scopes", "BUTPOLYSTART",
         "PROPOLYSTART", "BUTPOLYSTOP", 11, true},
        {O::Shift, "SHIFT", "CAWSHIFT", "mvk_Shifts", "MENUE1_3_4", "Shift", "a_ntv2shifts", "BUTSHIFTSTART",
         "PROSHIFTSTART", "BUTSHIFTSTOP", 11, true},
        {O::Ascii, "ASCII", "DLGASCII", "mvk_Ascii", "MENUE1_3_5", "AsciiConv", "a_ntv2asciiconv", "BUTASCIISTART",
         "PROASCIISTART", "", 10, true},
        {O::Binary, "BINARY", "DLGBINARY", "mvk_Binary", "MENUE1_3_6", "BinaryConv", "a_ntv2binaryconv",
         "BUTBINARYSTART", "PROBINARYSTART", "", 10, true},
        {O::Export, "EXPORT", "DLGEXPORT", "mvk_Export", "MENUE1_3_8", "Export", "a_ntv2export", "BUTEXPORTSTART",
         "PROEXPORTSTART", "", 10, false},
        {O::Import, "IMPORT", "DLGIMPORT", "mvk_Import", "MENUE1_3_9", "Import", "a_ntv2import", "BUTIMPORTSTART",
         "PROIMPORTSTART", "", 10, false},
        {O::Extract, "EXTRACT", "DLGEXTRACT", "mvk_extract", "MENUE1_3_7", "Extraction", "a_ntv2extraction",
         "BUTEXTRACTSTART", "PROEXTRACTSTART", "", 10, true},
    };
    return tabelle;
}

const OperationDaten& operationDaten(Operation op)
{
    for (const OperationDaten& d : operationen())
        if (d.op == op)
            return d;
    // Reached only where no row matches; the first row (Analyse) then stands in.
    return operationen().front();
}

const OperationDaten* operationVonId(const std::string& id)
{
    // Exact, case-sensitive comparison with cId: "ascii" finds no row.
    for (const OperationDaten& d : operationen())
        if (id == d.cId)
            return &d;
    return nullptr;
}

std::uint16_t gitterNummer(const std::string& text)
{
    double v = textWert(text);
    // Clamps before the cast: -3 gives 0, 70000 gives 65535, and 2.7 is cut to 2. The 0 is what
    // pruefeStart() refuses.
    if (v <= 0)
        return 0;
    if (v >= 65535)
        return 65535;
    return static_cast<std::uint16_t>(v);
}

int pruefeGrenzen(double west, double ost, double nord, double sued)
{
    if (west < -180 || west > 180 || ost < -180 || ost > 180)
        return kFehlerGrenzen;
    if (nord < -90 || nord > 90 || sued < -90 || sued > 90)
        return kFehlerGrenzen;
    if (west > ost || sued > nord)
        return kFehlerGrenzen;
    // West 10.0 and east 10.1 differ by slightly less than 0.1 in binary; the tolerance lets that
    // pair pass instead of returning 22.
    const double eps = 1e-9;
    if (ost - west < kMindestAusdehnung - eps || nord - sued < kMindestAusdehnung - eps)
        return kFehlerAusdehnung;
    return 0;
}

StartPruefung pruefeStart(Operation op, const std::function<std::string(const std::string& feldName)>& feld,
                          const std::vector<std::string>& texte)
{
    // A returned p keeps lOk false unless every check below passes. The first failing check
    // returns at once with its box kind and text.
    StartPruefung p;
    LaufParameter& l = p.parameter;
    // The operation's fields of one kind, in the order of the form's table.
    auto felder = [op](FeldArt art) {
        std::vector<const FormFeld*> r;
        for (const FormFeld& f : formFelder())
            if (f.op == op && f.art == art)
                r.push_back(&f);
        return r;
    };
    for (const FormFeld* f : felder(FeldArt::Nummer)) {
        l.nGitter = gitterNummer(feld(f->cName));
        // A number field whose text gives 0 (empty, zero or negative) stops the start with error
        // text 26.
        if (l.nGitter == 0) {
            p.nBox = 1;
            p.cMeldung = fensterText(texte, kFehlerGitter);
            return p;
        }
    }
    const std::vector<const FormFeld*> grenzen = felder(FeldArt::Grenze);
    for (const FormFeld* f : grenzen)
        l.*f->pGrenze = textWert(feld(f->cName));
    // Only operations with bounds fields (extraction) get the bounds test.
    if (!grenzen.empty()) {
        const int fehler = pruefeGrenzen(l.fWest, l.fOst, l.fNord, l.fSued);
        if (fehler != 0) {
            p.nBox = 1;
            // Text 22 gets the minimum extent "0.1" filled in by ersetzeErstes().
            p.cMeldung = fehler == kFehlerAusdehnung ? ersetzeErstes(fensterText(texte, fehler), "0.1")
                                                     : fensterText(texte, fehler);
            return p;
        }
    }
    for (const FormFeld* f : felder(FeldArt::Datei)) {
        std::string text = feld(f->cName);
        // An empty file field gives a notice box (2), not an error box, with the operation's
        // notice 11 or 10.
        if (istLeer(text)) {
            p.nBox = 2;
            p.cMeldung = fensterText(texte, operationDaten(op).nHinweis);
            return p;
        }
        l.*f->pDateiParameter = text;
    }
    p.lOk = true;
    return p;
}

bool stopAnfordern(bool fensterVorhanden)
{
    // Nothing is set while no run is busy or the window is gone, so a late click leaves glStop as
    // it is.
    if (state.glBusy && fensterVorhanden) {
        state.glStop = true;
        return true;
    }
    return false;
}

EditFilter filterGrenzenTaste(const std::string& text, int caret)
{
    EditFilter f;
    f.cText = text;
    f.nCaret = caret;
    // Positions count characters, never bytes.
    std::vector<std::string> t = classlib::utf8Chars(text);
    const int p = caret;
    // A caret at 0 or past the last character leaves text and caret unchanged with lGeaendert
    // false.
    if (p <= 0 || static_cast<size_t>(p) > t.size())
        return f;
    const size_t at = static_cast<size_t>(p - 1);
    const std::string& c = t[at];
    bool entfernen = false;
    // Only the first character may be a sign. "-5" keeps its "-", while "5-" with the caret after
    // "-" loses it.
    if (p == 1) {
        entfernen = !(istZiffer(c) || ist(c, '+') || ist(c, '-') || ist(c, '.'));
    } else {
        bool punktDavor = false;
        // Only characters before the caret count, so "1,2" typed as "," at caret 2 in ",2"-free
        // text becomes "1.2", but "1.2," loses the comma.
        for (size_t i = 0; i < at; ++i)
            punktDavor = punktDavor || ist(t[i], '.');
        if (ist(c, ',') && punktDavor) {
            entfernen = true;
        } else if (ist(c, ',')) {
            t[at] = ".";
            f.cText = classlib::joinChars(t, 0, t.size());
            // The comma is swapped one for one, so the caret stays where it was.
            f.nCaret = p;
            f.lGeaendert = true;
            return f;
        } else if (ist(c, '.') && punktDavor) {
            entfernen = true;
        } else if (!istZiffer(c) && !ist(c, '.')) {
            entfernen = true;
        }
    }
    if (entfernen) {
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(at));
        f.cText = classlib::joinChars(t, 0, t.size());
        // The removed character stood just before the caret, so the caret moves back by one.
        f.nCaret = p - 1;
        f.lGeaendert = true;
    }
    return f;
}

std::string normiereGrenzenText(const std::string& text)
{
    // A blank or empty field is handed back as it is instead of being turned into a number.
    if (istLeer(text))
        return text;
    return normNum(text, 15, true);
}
