#include "platform/targetfiles/language.h"

#include <atomic>
#include <cerrno>
#include <cstring>

namespace targetfiles {
namespace {

std::atomic<Language> g_language{Language::English};

struct ErrorText {
    int error;
    const char* german;
    const char* english;
};

// German and English side by side; the English ones as the system says them.
constexpr ErrorText kErrors[] = {
    {EACCES, "Keine Berechtigung", "Permission denied"},
    {EPERM, "Vorgang nicht erlaubt", "Operation not permitted"},
    {ENOENT, "Datei oder Ordner nicht vorhanden", "No such file or directory"},
    {ELOOP, "Zu viele Ebenen symbolischer Verknüpfungen", "Too many levels of symbolic links"},
    {ENOTDIR, "Kein Ordner", "Not a directory"},
    {ENAMETOOLONG, "Name zu lang", "File name too long"},
    {EROFS, "Dateisystem nur lesbar", "Read-only file system"},
    {ENOSPC, "Kein Platz mehr auf dem Datenträger", "No space left on device"},
    {EDQUOT, "Speicherkontingent überschritten", "Disk quota exceeded"},
    {EEXIST, "Datei vorhanden", "File exists"},
    {EIO, "Ein- und Ausgabefehler", "Input/output error"},
    {EFBIG, "Datei zu groß", "File too large"},
    {EMFILE, "Zu viele offene Dateien", "Too many open files"},
    {ENFILE, "Zu viele offene Dateien im System", "Too many open files in system"},
    {ENOMEM, "Nicht genug Speicher", "Cannot allocate memory"},
};

} // namespace

void setLanguage(Language language) { g_language.store(language, std::memory_order_relaxed); }

Language language() { return g_language.load(std::memory_order_relaxed); }

const char* inLanguage(const char* german, const char* english)
{
    return language() == Language::German ? german : english;
}

std::string errorText(int error) { return errorText(error, language()); }

std::string errorText(int error, Language language)
{
    for (const ErrorText& known : kErrors)
        if (known.error == error)
            return language == Language::German ? known.german : known.english;
    return std::strerror(error);
}

} // namespace targetfiles
