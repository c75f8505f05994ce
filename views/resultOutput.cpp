// Putting out result texts.
#include "views/resultOutput.h"

#include "foundation/programState.h"
#include "platform/sys/files.h"

#include <cerrno>
#include <cstring>

bool speichereErgebnisText(const std::string& path, const std::vector<std::string>& lines, std::string& fehler)
{
    std::string content;
    for (const std::string& l : lines)
        content += l + "\r\n";
    errno = 0;
    if (!writeWholeFile(path, content)) {
        if (LastWriteFault() == WriteFault::InUse)
            fehler = "The file is in use by another program.";
        else if (LastWriteFault() == WriteFault::WriteProtected)
            fehler = "The file is write-protected.";
        else if (LastWriteFault() == WriteFault::LinkRefused)
            fehler = "The file is reached through another user's symbolic link in a shared folder; the link is not followed.";
        else if (LastWriteFault() == WriteFault::Damaged)
            fehler = LastKeptCopy().empty()
                         ? "The file could not be written over completely, and its old content could not be kept."
                         : "The file could not be written over completely; its old content is kept in \"" + LastKeptCopy() + "\".";
        else if (LastWriteFault() == WriteFault::NoOldCopy)
            fehler = "The file is not written over because no copy of its old content can be made: " + LastFaultDetail() +
                     ". The file is unchanged.";
        else if (LastWriteFault() == WriteFault::Moved)
            fehler = "The file was moved, removed or replaced by another program while it was being written; nothing was "
                     "written.";
        else if (LastWriteFault() == WriteFault::ForeignFile)
            fehler = "The file belongs to the user " + LastFaultDetail() +
                     " and lies in a folder where anyone may make files; it is not written over.";
        else
            fehler = errno != 0 ? std::strerror(errno) : "The file cannot be written.";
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
    if (folder.back() != '/')
        folder += '/';
    state.gcPfadAusgabe = folder;
    return folder;
}
