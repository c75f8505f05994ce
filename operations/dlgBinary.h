// DLGBINARY: the result dialog of the conversion of a binary NTv2 file into an ASCII one. The frame is
// DlgOperation, the run OperationRun.
#pragma once

#include "operations/dlgOperation.h"

class DlgBinary : public DlgOperation {
public:
    DlgBinary();
};
