// Putting out result texts without windows: saving a result as a text file (mode 3 of the output
// dialog) and the output folder.
#pragma once

#include <string>
#include <vector>

// Writes the lines, each followed by CR LF, as the file path (an existing file is replaced
// completely or left as it was). FALSE with a description of the failure in the language of the
// writers' texts, which is the program's (platform/targetfiles/language.h).
bool speichereErgebnisText(const std::string& path, const std::vector<std::string>& lines, std::string& fehler);

// The folder chosen in the output dialog's folder choice: "" stays "" (cancelled); otherwise the
// folder with a "/" at its end, which also becomes the remembered output folder gcPfadAusgabe.
std::string ausgabeOrdner(const std::string& chosen);
