// DLGANALYSE: the result dialog of the analysis of one NTv2 file: its overview header and the headers of its sub-grids. The frame is
// DlgOperation, the run OperationRun.
#pragma once

#include "operations/dlgOperation.h"

class DlgAnalyse : public DlgOperation {
public:
    DlgAnalyse();
};
