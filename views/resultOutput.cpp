// Putting out result texts.
#include "views/resultOutput.h"

#include "foundation/programState.h"
#include "platform/sys/files.h"


bool speichereErgebnisText(const std::string& path, const std::vector<std::string>& lines, std::string& fehler)
{
    std::string content;
    // Every line, the last one too, ends in CR LF; no lines give an empty file.
    for (const std::string& l : lines)
        content += l + "\r\n";
    if (!writeWholeFile(path, content)) {
        // fehler is filled only on failure and cleared on success, so it never keeps an old text.
        fehler = LastWriteFaultText();
        return false;
    }
    fehler.clear();
    return true;
}

std::string ausgabeOrdner(const std::string& chosen)
{
    if (chosen.empty())
        return {};
    std::string folder = chosen;
    // back() is reached only for a non-empty text; a folder already ending in "/" is kept without
    // a second one.
    if (folder.back() != '/')
        folder += '/';
    // Every non-empty choice also becomes the remembered output folder.
    state.gcPfadAusgabe = folder;
    return folder;
}
