#include "platform/targetfiles/language.h"

#include <atomic>
#include <string>
#include <cerrno>

namespace targetfiles {
namespace {

std::atomic<Language> g_language{Language::English};

struct ErrorText {
    int error;
    const char* german;
    const char* english;
};

// German and English side by side; the English ones as the system says them, so that an English
// text reads as it always did. The errors a write, a lock, a walk of a path or a rename can meet
// (local disks, network and removable file systems, FUSE); any other gets the general text below.
constexpr ErrorText kErrors[] = {
    {EACCES, "Keine Berechtigung", "Permission denied"},
    {EPERM, "Vorgang nicht erlaubt", "Operation not permitted"},
    {ENOENT, "Datei oder Ordner nicht vorhanden", "No such file or directory"},
    {ELOOP, "Zu viele Ebenen symbolischer Verknüpfungen", "Too many levels of symbolic links"},
    {ENOTDIR, "Kein Ordner", "Not a directory"},
    {EISDIR, "Ist ein Ordner", "Is a directory"},
    {ENAMETOOLONG, "Name zu lang", "File name too long"},
    {EROFS, "Dateisystem nur lesbar", "Read-only file system"},
    {ENOSPC, "Kein Platz mehr auf dem Datenträger", "No space left on device"},
    {EDQUOT, "Speicherkontingent überschritten", "Disk quota exceeded"},
    {EEXIST, "Datei vorhanden", "File exists"},
    {ENOTEMPTY, "Ordner nicht leer", "Directory not empty"},
    {EIO, "Ein- und Ausgabefehler", "Input/output error"},
    {EREMOTEIO, "Ein- und Ausgabefehler der Gegenstelle", "Remote I/O error"},
    {EFBIG, "Datei zu groß", "File too large"},
    {EOVERFLOW, "Wert zu groß für den Datentyp", "Value too large for defined data type"},
    {EMFILE, "Zu viele offene Dateien", "Too many open files"},
    {ENFILE, "Zu viele offene Dateien im System", "Too many open files in system"},
    {ENOMEM, "Nicht genug Speicher", "Cannot allocate memory"},
    {ESTALE, "Veralteter Verweis auf eine Datei im Netz", "Stale file handle"},
    {ENOLCK, "Keine Sperren verfügbar", "No locks available"},
    {ETXTBSY, "Programmdatei in Benutzung", "Text file busy"},
    {EBUSY, "Gerät oder Ressource belegt", "Device or resource busy"},
    {EMLINK, "Zu viele Verknüpfungen", "Too many links"},
    {EXDEV, "Verknüpfung über Dateisystemgrenzen nicht möglich", "Invalid cross-device link"},
    {EAGAIN, "Ressource vorübergehend nicht verfügbar", "Resource temporarily unavailable"},
    {EINTR, "Systemaufruf unterbrochen", "Interrupted system call"},
    {EINVAL, "Ungültiges Argument", "Invalid argument"},
    {EBADF, "Ungültiger Dateideskriptor", "Bad file descriptor"},
    {EOPNOTSUPP, "Vorgang nicht unterstützt", "Operation not supported"},
    {ENODEV, "Gerät nicht vorhanden", "No such device"},
    {ENXIO, "Gerät oder Adresse nicht vorhanden", "No such device or address"},
    {ENOMEDIUM, "Kein Datenträger eingelegt", "No medium found"},
    {ENOTCONN, "Keine Verbindung zum Dateisystem", "Transport endpoint is not connected"},
    {ETIMEDOUT, "Zeitüberschreitung der Verbindung", "Connection timed out"},
    {EUCLEAN, "Dateisystem beschädigt, Prüfung nötig", "Structure needs cleaning"},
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
    // The program's own words with the number, never the system's English in a German sentence.
    return (language == Language::German ? "Systemfehler " : "System error ") + std::to_string(error);
}

} // namespace targetfiles
