// DLGASCII: the result dialog of the conversion of an ASCII NTv2 file into a binary one.
#include "operations/dlgAscii.h"

DlgAscii::DlgAscii() : DlgOperation(Operation::Ascii) {}
