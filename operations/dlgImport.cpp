// DLGIMPORT: the result dialog of the import of one sub-grid of a file into another file.
#include "operations/dlgImport.h"

DlgImport::DlgImport() : DlgOperation(Operation::Import) {}
