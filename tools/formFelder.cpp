// The edit fields of the tools window's form.
#include "tools/formFelder.h"

namespace {

using G = GewaehlteDateien;
using L = LaufParameter;
using O = Operation;

// A file field is bound to its operation, the chosen-file member it shows, and the run parameter
// it fills: cQuelle for a source, cZiel for a target. The bound is null.
FormFeld datei(const char* name, Operation op, DateiMember datei, std::string LaufParameter::*parameter)
{
    return {name, FeldArt::Datei, op, datei, parameter, nullptr};
}

// Every bound belongs to Extract and carries only the LaufParameter member it fills.
FormFeld grenze(const char* name, double LaufParameter::*bound)
{
    return {name, FeldArt::Grenze, O::Extract, nullptr, nullptr, bound};
}

FormFeld nummer(const char* name, Operation op) { return {name, FeldArt::Nummer, op, nullptr, nullptr, nullptr}; }

} // namespace

// Holds the 14 file fields, then the 4 Extract bounds, then the 2 grid numbers: all 20 edit fields
// of the form, each named as in the layout.
const std::vector<FormFeld>& formFelder()
{
    static const std::vector<FormFeld> felder = {
        datei("SLEANALYSEDATEI", O::Analyse, &G::_cDateiAnalyse, &L::cQuelle),
        datei("SLEGITTERDATEI", O::Gitter, &G::_cDateiGitter, &L::cQuelle),
        datei("SLEPOLYDATEI", O::Poly, &G::_cDateiPoly, &L::cQuelle),
        datei("SLESHIFTDATEI", O::Shift, &G::_cDateiShift, &L::cQuelle),
        datei("SLEASCIIASCDATEI", O::Ascii, &G::_cDateiAsciiAsc, &L::cQuelle),
        datei("SLEASCIIBINDATEI", O::Ascii, &G::_cDateiAsciiBin, &L::cZiel),
        datei("SLEBINARYBINDATEI", O::Binary, &G::_cDateiBinaryBin, &L::cQuelle),
        datei("SLEBINARYASCDATEI", O::Binary, &G::_cDateiBinaryAsc, &L::cZiel),
        datei("SLEEXTRACTAKTDATEI", O::Extract, &G::_cDateiExtractAkt, &L::cQuelle),
        datei("SLEEXTRACTNEWDATEI", O::Extract, &G::_cDateiExtractNew, &L::cZiel),
        datei("SLEEXPORTQUELLDATEI", O::Export, &G::_cDateiExportQuell, &L::cQuelle),
        datei("SLEEXPORTZIELDATEI", O::Export, &G::_cDateiExportZiel, &L::cZiel),
        datei("SLEIMPORTQUELLDATEI", O::Import, &G::_cDateiImportQuell, &L::cQuelle),
        datei("SLEIMPORTZIELDATEI", O::Import, &G::_cDateiImportZiel, &L::cZiel),
        grenze("SLEEXTRACTWEST", &L::fWest),
        grenze("SLEEXTRACTEAST", &L::fOst),
        grenze("SLEEXTRACTSOUTH", &L::fSued),
        grenze("SLEEXTRACTNORTH", &L::fNord),
        nummer("SLEEXPORTGITTER", O::Export),
        nummer("SLEIMPORTGITTER", O::Import),
    };
    return felder;
}

// A linear search by exact, upper-case name; it returns null for any control that is not an edit
// field.
const FormFeld* formFeld(const std::string& name)
{
    for (const FormFeld& f : formFelder())
        if (name == f.cName)
            return &f;
    return nullptr;
}

// False for unknown names as well as for fields of another kind.
bool istFeld(const std::string& name, FeldArt art)
{
    const FormFeld* f = formFeld(name);
    return f != nullptr && f->art == art;
}

const FormFeld* dateiFormFeld(DateiMember datei)
{
    // The null test keeps a null member from matching the bound and number rows, whose pDatei is
    // null; such a call returns null.
    for (const FormFeld& f : formFelder())
        if (datei != nullptr && f.pDatei == datei)
            return &f;
    return nullptr;
}
