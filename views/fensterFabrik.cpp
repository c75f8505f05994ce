// The makers of the operation windows, by registry id.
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

void fensterFabrikenAnmelden()
{
    DtaCalcTools::setFabrik("ANALYSE", [] { return new DlgAnalyse(); });
    DtaCalcTools::setFabrik("ASCII", [] { return new DlgAscii(); });
    DtaCalcTools::setFabrik("BINARY", [] { return new DlgBinary(); });
    DtaCalcTools::setFabrik("EXTRACT", [] { return new DlgExtract(); });
    DtaCalcTools::setFabrik("EXPORT", [] { return new DlgExport(); });
    DtaCalcTools::setFabrik("IMPORT", [] { return new DlgImport(); });
    DtaCalcTools::setFabrik("GITTER", [] { return new CawGitter(); });
    DtaCalcTools::setFabrik("POLY", [] { return new CawPoly(); });
    DtaCalcTools::setFabrik("SHIFT", [] { return new CawShift(); });
}
