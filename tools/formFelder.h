// The edit fields of the tools window's form and what each one fills: the fourteen file fields
// (the chosen file the window remembers, and the source or target a start hands on), the four
// extraction bounds and the two sub-grid numbers. This table is the one place that names them;
// the form's kinds of control, the reset, the starts, the file choices and the keystroke filter
// all read it.
#pragma once

#include "tools/operationStart.h"

#include <string>
#include <vector>

// The files chosen in the tools window, one per file field (the window derives from it).
struct GewaehlteDateien {
    std::string _cDateiAnalyse, _cDateiGitter, _cDateiPoly, _cDateiShift, _cDateiAsciiAsc, _cDateiAsciiBin,
        _cDateiBinaryBin, _cDateiBinaryAsc, _cDateiExtractAkt, _cDateiExtractNew, _cDateiExportQuell,
        _cDateiExportZiel, _cDateiImportQuell, _cDateiImportZiel;
};
using DateiMember = std::string GewaehlteDateien::*;

enum class FeldArt {
    Datei,  // read-only, filled by its file choice
    Grenze, // an extraction bound, typed; its caption is its default text
    Nummer  // a sub-grid number, digits only, "1" by default
};

struct FormFeld {
    const char* cName; // the control's name in the layout
    FeldArt art;
    Operation op; // the group whose start reads the field
    // File field: the remembered chosen file, and what the start fills with the field's text.
    DateiMember pDatei = nullptr;
    std::string LaufParameter::*pDateiParameter = nullptr;
    // Bounds field: the bound the start fills (a number field always fills nGitter).
    double LaufParameter::*pGrenze = nullptr;
};

// Every edit field of the form: the file fields in the order the reset empties them, then the
// bounds (west, east, south, north) and the two number fields.
const std::vector<FormFeld>& formFelder();
// The field of that control name; null for any other control.
const FormFeld* formFeld(const std::string& name);
// TRUE when the control of that name is a field of that kind.
bool istFeld(const std::string& name, FeldArt art);
// The file field that remembers its file in that member; null for a member without a field.
const FormFeld* dateiFormFeld(DateiMember datei);
