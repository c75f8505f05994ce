// DLGASCII: the result dialog of the conversion of an ASCII NTv2 file into a binary one. The frame is
// DlgOperation, the run OperationRun.
#pragma once

#include "operations/dlgOperation.h"

class DlgAscii : public DlgOperation {
public:
    DlgAscii();
};
