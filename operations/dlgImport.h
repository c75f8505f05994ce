// DLGIMPORT: the result dialog of the import of one sub-grid of a file into another file. The frame is
// DlgOperation, the run OperationRun.
#pragma once

#include "operations/dlgOperation.h"

class DlgImport : public DlgOperation {
public:
    DlgImport();
};
