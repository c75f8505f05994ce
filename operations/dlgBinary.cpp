// DLGBINARY: the result dialog of the conversion of a binary NTv2 file into an ASCII one.
#include "operations/dlgBinary.h"

DlgBinary::DlgBinary() : DlgOperation(Operation::Binary) {}
