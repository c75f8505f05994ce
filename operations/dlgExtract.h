// DLGEXTRACT: the result dialog of the extraction of a latitude/longitude area of a binary NTv2 file into a new file. The frame is
// DlgOperation, the run OperationRun.
#pragma once

#include "operations/dlgOperation.h"

class DlgExtract : public DlgOperation {
public:
    DlgExtract();

    // TEXT2GITTER: the limits of the sub-grids read from a sub-grid header text of the library.
    static GitterGrenzen text2Gitter(const std::string& text, bool detail);
};
