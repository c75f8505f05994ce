// The makers of the operation windows.
#include "views/fensterFabrik.h"

#include "operations/dlgAnalyse.h"
#include "operations/dlgAscii.h"
#include "operations/dlgBinary.h"
#include "operations/dlgExport.h"
#include "operations/dlgExtract.h"
#include "operations/dlgImport.h"
#include "tools/dtaCalcTools.h"
#include "views/cawGitter.h"
#include "views/cawPoly.h"
#include "views/cawShift.h"

// Binds each operation to a maker that returns a window made with new on every call, so two calls
// give two separate windows.
void fensterFabrikenAnmelden()
{
    DtaCalcTools::setFabrik(Operation::Analyse, [] { return new DlgAnalyse(); });
    DtaCalcTools::setFabrik(Operation::Ascii, [] { return new DlgAscii(); });
    DtaCalcTools::setFabrik(Operation::Binary, [] { return new DlgBinary(); });
    DtaCalcTools::setFabrik(Operation::Extract, [] { return new DlgExtract(); });
    DtaCalcTools::setFabrik(Operation::Export, [] { return new DlgExport(); });
    DtaCalcTools::setFabrik(Operation::Import, [] { return new DlgImport(); });
    // The map views build, register and place their window without showing it, and delete
    // themselves when that window is destroyed, so the caller must not delete them.
    DtaCalcTools::setFabrik(Operation::Gitter, [] { return new CawGitter(); });
    DtaCalcTools::setFabrik(Operation::Poly, [] { return new CawPoly(); });
    DtaCalcTools::setFabrik(Operation::Shift, [] { return new CawShift(); });
}
