// Starting and stopping operations.
#include "tools/operationStart.h"

#include "foundation/normNum.h"
#include "foundation/programState.h"
#include "tools/windowText.h"

namespace {

constexpr int kFehlerGrenzen = 21;
constexpr int kFehlerAusdehnung = 22;
constexpr int kFehlerGitter = 26;
constexpr double kMindestAusdehnung = 0.1;

// UTF-8 text as code points and back, so that positions count characters.
std::u32string dekodiere(const std::string& s)
{
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n && i + static_cast<size_t>(k) < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
        out += cp;
        i += static_cast<size_t>(n);
    }
    return out;
}

std::string kodiere(const std::u32string& s)
{
    std::string out;
    for (char32_t cp : s) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

bool istZiffer(char32_t c) { return c >= U'0' && c <= U'9'; }

} // namespace

const std::vector<StartEintrag>& startTabelle()
{
    static const std::vector<StartEintrag> tabelle = {
        {StartOp::Analyse, "BUTANALYSESTART", "ANALYSE", "DLGANALYSE", {"SLEANALYSEDATEI"}, 11},
        {StartOp::Gitter, "BUTGITTERSTART", "GITTER", "CAWGITTER", {"SLEGITTERDATEI"}, 11},
        {StartOp::Poly, "BUTPOLYSTART", "POLY", "CAWPOLY", {"SLEPOLYDATEI"}, 11},
        {StartOp::Shift, "BUTSHIFTSTART", "SHIFT", "CAWSHIFT", {"SLESHIFTDATEI"}, 11},
        {StartOp::Ascii, "BUTASCIISTART", "ASCII", "DLGASCII", {"SLEASCIIASCDATEI", "SLEASCIIBINDATEI"}, 10},
        {StartOp::Binary, "BUTBINARYSTART", "BINARY", "DLGBINARY", {"SLEBINARYBINDATEI", "SLEBINARYASCDATEI"}, 10},
        {StartOp::Export, "BUTEXPORTSTART", "EXPORT", "DLGEXPORT", {"SLEEXPORTQUELLDATEI", "SLEEXPORTZIELDATEI"}, 10},
        {StartOp::Import, "BUTIMPORTSTART", "IMPORT", "DLGIMPORT", {"SLEIMPORTQUELLDATEI", "SLEIMPORTZIELDATEI"}, 10},
        {StartOp::Extract, "BUTEXTRACTSTART", "EXTRACT", "DLGEXTRACT", {"SLEEXTRACTAKTDATEI", "SLEEXTRACTNEWDATEI"},
         10},
    };
    return tabelle;
}

const StartEintrag& startEintrag(StartOp op)
{
    for (const StartEintrag& e : startTabelle())
        if (e.op == op)
            return e;
    return startTabelle().front();
}

std::uint16_t gitterNummer(const std::string& text)
{
    double v = textWert(text);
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
    const double eps = 1e-9;
    if (ost - west < kMindestAusdehnung - eps || nord - sued < kMindestAusdehnung - eps)
        return kFehlerAusdehnung;
    return 0;
}

StartPruefung pruefeStart(StartOp op, const std::function<std::string(const std::string& feldName)>& feld,
                          const std::vector<std::string>& texte)
{
    StartPruefung p;
    const StartEintrag& e = startEintrag(op);
    if (op == StartOp::Export || op == StartOp::Import) {
        p.nGitter = gitterNummer(feld(op == StartOp::Export ? "SLEEXPORTGITTER" : "SLEIMPORTGITTER"));
        if (p.nGitter == 0) {
            p.nBox = 1;
            p.cMeldung = fensterText(texte, kFehlerGitter);
            return p;
        }
    }
    if (op == StartOp::Extract) {
        p.fWest = textWert(feld("SLEEXTRACTWEST"));
        p.fOst = textWert(feld("SLEEXTRACTEAST"));
        p.fNord = textWert(feld("SLEEXTRACTNORTH"));
        p.fSued = textWert(feld("SLEEXTRACTSOUTH"));
        int fehler = pruefeGrenzen(p.fWest, p.fOst, p.fNord, p.fSued);
        if (fehler != 0) {
            p.nBox = 1;
            p.cMeldung = fehler == kFehlerAusdehnung ? ersetzeErstes(fensterText(texte, fehler), "0.1")
                                                     : fensterText(texte, fehler);
            return p;
        }
    }
    for (const char* name : e.aFelder) {
        std::string text = feld(name);
        if (istLeer(text)) {
            p.aDateien.clear();
            p.nBox = 2;
            p.cMeldung = fensterText(texte, e.nHinweis);
            return p;
        }
        p.aDateien.push_back(text);
    }
    p.lOk = true;
    return p;
}

bool stopAnfordern(bool fensterVorhanden)
{
    if (state.glBusy && fensterVorhanden) {
        state.glStop = true;
        return true;
    }
    return false;
}

bool istGrenzenFeld(const std::string& name)
{
    return name == "SLEEXTRACTWEST" || name == "SLEEXTRACTEAST" || name == "SLEEXTRACTNORTH" ||
           name == "SLEEXTRACTSOUTH";
}

EditFilter filterGrenzenTaste(const std::string& text, int caret)
{
    EditFilter f;
    f.cText = text;
    f.nCaret = caret;
    std::u32string t = dekodiere(text);
    const int p = caret;
    if (p <= 0 || static_cast<size_t>(p) > t.size())
        return f;
    const char32_t c = t[static_cast<size_t>(p - 1)];
    bool entfernen = false;
    if (p == 1) {
        entfernen = !(istZiffer(c) || c == U'+' || c == U'-' || c == U'.');
    } else {
        const bool punktDavor = t.substr(0, static_cast<size_t>(p - 1)).find(U'.') != std::u32string::npos;
        if (c == U',' && punktDavor) {
            entfernen = true;
        } else if (c == U',') {
            t[static_cast<size_t>(p - 1)] = U'.';
            f.cText = kodiere(t);
            f.nCaret = p;
            f.lGeaendert = true;
            return f;
        } else if (c == U'.' && punktDavor) {
            entfernen = true;
        } else if (!istZiffer(c) && c != U'.') {
            entfernen = true;
        }
    }
    if (entfernen) {
        t.erase(static_cast<size_t>(p - 1), 1);
        f.cText = kodiere(t);
        f.nCaret = p - 1;
        f.lGeaendert = true;
    }
    return f;
}

std::string normiereGrenzenText(const std::string& text)
{
    if (istLeer(text))
        return text;
    return normNum(text, 15, true);
}
