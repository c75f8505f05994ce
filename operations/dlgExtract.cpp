// DLGEXTRACT: the result dialog of the extraction of a latitude/longitude area of a binary NTv2 file into a new file.
#include "operations/dlgExtract.h"

DlgExtract::DlgExtract() : DlgOperation(Operation::Extract) {}

GitterGrenzen DlgExtract::text2Gitter(const std::string& text, bool detail) { return ::text2Gitter(text, detail); }
