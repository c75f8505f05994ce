// DLGEXPORT: the result dialog of the export of one sub-grid of a file into a file of its own. The frame is
// DlgOperation, the run OperationRun.
#pragma once

#include "operations/dlgOperation.h"

class DlgExport : public DlgOperation {
public:
    DlgExport();
};
