// DLGANALYSE: the result dialog of the analysis of one NTv2 file: its overview header and the headers of its sub-grids.
#include "operations/dlgAnalyse.h"

DlgAnalyse::DlgAnalyse() : DlgOperation(Operation::Analyse) {}
