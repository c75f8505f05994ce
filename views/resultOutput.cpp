// Putting out result texts.
#include "views/resultOutput.h"

#include "foundation/programState.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/language.h"

#include <cerrno>
#include <cstring>

bool speichereErgebnisText(const std::string& path, const std::vector<std::string>& lines, std::string& fehler)
{
    std::string content;
    for (const std::string& l : lines)
        content += l + "\r\n";
    errno = 0;
    if (!writeWholeFile(path, content)) {
        // In the language of the writers' reasons that some of these take in (the program's).
        using targetfiles::inLanguage;
        if (LastWriteFault() == WriteFault::InUse)
            fehler = inLanguage("Die Datei wird von einem anderen Programm benutzt.",
                                "The file is in use by another program.");
        else if (LastWriteFault() == WriteFault::WriteProtected)
            fehler = inLanguage("Die Datei ist schreibgeschützt.", "The file is write-protected.");
        else if (LastWriteFault() == WriteFault::LinkRefused)
            fehler = inLanguage("Die Datei wird über eine symbolische Verknüpfung eines anderen Benutzers in einem "
                                "gemeinsamen Ordner erreicht; der Verknüpfung wird nicht gefolgt.",
                                "The file is reached through another user's symbolic link in a shared folder; the "
                                "link is not followed.");
        else if (LastWriteFault() == WriteFault::Damaged)
            fehler = LastKeptCopy().empty()
                         ? inLanguage("Die Datei konnte nicht vollständig überschrieben werden, und ihr alter Inhalt "
                                      "konnte nicht erhalten werden.",
                                      "The file could not be written over completely, and its old content could not "
                                      "be kept.")
                         : inLanguage("Die Datei konnte nicht vollständig überschrieben werden; ihr alter Inhalt ist in "
                                      "\"",
                                      "The file could not be written over completely; its old content is kept in \"") +
                               LastKeptCopy() + inLanguage("\" erhalten.", "\".");
        else if (LastWriteFault() == WriteFault::NoOldCopy)
            fehler = inLanguage("Die Datei wird nicht überschrieben, weil keine Kopie ihres alten Inhalts angelegt "
                                "werden kann: ",
                                "The file is not written over because no copy of its old content can be made: ") +
                     LastFaultDetail() + inLanguage(". Die Datei ist unverändert.", ". The file is unchanged.");
        else if (LastWriteFault() == WriteFault::Moved)
            fehler = inLanguage("Die Datei wurde von einem anderen Programm verschoben, gelöscht oder ersetzt, während "
                                "sie geschrieben wurde; es wurde nichts geschrieben.",
                                "The file was moved, removed or replaced by another program while it was being "
                                "written; nothing was written.");
        else if (LastWriteFault() == WriteFault::ForeignFile)
            fehler = inLanguage("Die Datei gehört dem Benutzer ", "The file belongs to the user ") + LastFaultDetail() +
                     inLanguage(" und liegt in einem Ordner, in dem jeder Dateien anlegen darf; sie wird nicht "
                                "überschrieben.",
                                " and lies in a folder where anyone may make files; it is not written over.");
        else
            fehler = errno != 0 ? targetfiles::errorText(errno)
                                : inLanguage("Die Datei kann nicht geschrieben werden.", "The file cannot be written.");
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
