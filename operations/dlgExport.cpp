// DLGEXPORT: the result dialog of the export of one sub-grid of a file into a file of its own.
#include "operations/dlgExport.h"

DlgExport::DlgExport() : DlgOperation(Operation::Export) {}
