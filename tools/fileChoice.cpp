// The file choices of the tools window.
#include "tools/fileChoice.h"

#include "foundation/fileFunc.h"
#include "platform/sys/files.h"
#include "platform/targetfiles/language.h"
#include "tools/ntv2Lesen.h"
#include "tools/protocol.h"

#include "pravix.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using G = GewaehlteDateien;
using P = ProgramState;

// Window texts of the tools window used by the choices.
constexpr int kFrage = 1;
// Indices into the window texts passed in as texte, each read through fensterText;
// kProtokollDatei, kUnlesbar, kProtokollZeile and kNurAscii become box or protocol texts, the last
// three with the path put in through ersetzeErstes.
constexpr int kCaption = 2;
constexpr int kAlleDateien = 4;
constexpr int kProtokollDatei = 5;
constexpr int kUnlesbar = 6;
constexpr int kProtokollZeile = 7;
constexpr int kNurAscii = 20;

} // namespace

// One row per open button. Each row names the chosen-file member, the remembered folder, the mask
// and its window text, the kinds to try and how many, and the ASCII-only refusal. The proposal is
// null here. Example: BUTASCIIOPEN has kinds {1, 0} with a count of 1, so only ASCII is tried.
// BUTBINARYOPEN tries only binary. The others try binary, then ASCII.
const std::vector<DateiFeld>& ntv2DateiFelder()
{
    // Built on the first call and const afterwards, so the row pointers that dateiFeld returns
    // stay valid for the whole run.
    static const std::vector<DateiFeld> felder = {
        {"BUTANALYSEOPEN", &G::_cDateiAnalyse, &P::gcPfadAnalyse, "*.gsb;*.gsa", 3, {0, 1}, 2, false, nullptr},
        {"BUTGITTEROPEN", &G::_cDateiGitter, &P::gcPfadGitter, "*.gsb;*.gsa", 3, {0, 1}, 2, false, nullptr},
        {"BUTPOLYOPEN", &G::_cDateiPoly, &P::gcPfadPoly, "*.gsb;*.gsa", 3, {0, 1}, 2, true, nullptr},
        {"BUTASCIIOPEN", &G::_cDateiAsciiAsc, &P::gcPfadAsciiAsc, "*.gsa;*.asc", 8, {1, 0}, 1, false, nullptr},
        {"BUTBINARYOPEN", &G::_cDateiBinaryBin, &P::gcPfadBinaryBin, "*.gsb", 9, {0, 0}, 1, false, nullptr},
        {"BUTSHIFTOPEN", &G::_cDateiShift, &P::gcPfadShift, "*.gsb;*.gsa", 3, {0, 1}, 2, true, nullptr},
        {"BUTEXPORTOPENQUELL", &G::_cDateiExportQuell, &P::gcPfadExportQuell, "*.gsb;*.gsa", 3, {0, 1}, 2, true,
         nullptr},
        {"BUTIMPORTOPENQUELL", &G::_cDateiImportQuell, &P::gcPfadImportQuell, "*.gsb;*.gsa", 3, {0, 1}, 2, true,
         nullptr},
        {"BUTIMPORTOPENZIEL", &G::_cDateiImportZiel, &P::gcPfadImportZiel, "*.gsb;*.gsa", 3, {0, 1}, 2, true,
         nullptr},
        {"BUTEXTRACTOPEN", &G::_cDateiExtractAkt, &P::gcPfadExtractAkt, "*.gsb;*.gsa", 3, {0, 1}, 2, true,
         nullptr},
    };
    return felder;
}

const std::vector<DateiFeld>& zielDateiFelder()
{
    // A non-null proposal is what makes dateiWaehlen treat these rows as save choices. Their kinds
    // and their count of 0 are never read, because pruefeZielDatei ignores the row.
    static const std::vector<DateiFeld> felder = {
        {"BUTASCIICREATE", &G::_cDateiAsciiBin, &P::gcPfadAsciiBin, "*.gsb", 9, {0, 0}, 0, false, "NTv2_a2b.gsb"},
        {"BUTBINARYCREATE", &G::_cDateiBinaryAsc, &P::gcPfadBinaryAsc, "*.gsa;*.asc", 8, {0, 0}, 0, false,
         "NTv2_b2a.gsa"},
        {"BUTEXPORTCREATEZIEL", &G::_cDateiExportZiel, &P::gcPfadExportZiel, "*.gsb;*.gsa", 3, {0, 0}, 0, false,
         "NTv2_export.gsb"},
        {"BUTEXTRACTCREATE", &G::_cDateiExtractNew, &P::gcPfadExtractNew, "*.gsb;*.gsa", 3, {0, 0}, 0, false,
         "NTv2_extract.gsb"},
    };
    return felder;
}

const DateiFeld* dateiFeld(const std::string& methode)
{
    // The NTv2 table is searched first, then the target table, by whole button name; the first
    // match wins.
    for (const auto* table : {&ntv2DateiFelder(), &zielDateiFelder()})
        for (const DateiFeld& f : *table)
            if (methode == f.cMethode)
                return &f;
    return nullptr;
}

// The same text as the protocol path is the quick case. Otherwise both paths are stat'ed, which
// follows links, and compared by device and inode, so a link, a second name or a relative spelling
// of the protocol file is caught too. If either stat fails, for example because the chosen target
// does not exist yet, the result is false.
bool istProtokollDatei(const std::string& path)
{
    const std::string proto = Protokoll::pfad();
    if (path == proto)
        return true;
    struct stat a {};
    struct stat b {};
    return ::stat(path.c_str(), &a) == 0 && ::stat(proto.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

bool exklusivSchreibbar(const std::string& path, std::string& fehler)
{
    // Cleared first, so a passing check never hands back the text of an earlier refusal.
    fehler.clear();
    // The writers' own rule (platform/sys/files.h): an existing file opened for writing and its lock
    // asked for; the system's description of what refused it, and the writers' own texts where the
    // system's "Permission denied" would mislead (a link or a file the user may well write, refused
    // because another user planted it in a shared folder).
    const bool deutsch = state.gcSprache == "ger";
    // Receives the system error number from CheckWriteTarget for the failing cases; it stays 0
    // when none is given.
    int error = 0;
    switch (CheckWriteTarget(path, &error)) {
    case TargetCheck::Writable:
    case TargetCheck::NoFolder: // a path that does not exist passes; nothing is made
        return true;
    case TargetCheck::LinkRefused:
        fehler = deutsch ? "Die Datei wird über eine symbolische Verknüpfung in einem gemeinsamen Ordner erreicht, die "
                           "ein anderer Benutzer dort angelegt haben kann (eine Verknüpfung eines anderen Benutzers "
                           "oder eine mit weiteren Namen); der Verknüpfung wird nicht gefolgt."
                         : "The file is reached through a symbolic link in a shared folder that another user may have "
                           "put there (a link of another user's, or one of further names); the link is not followed.";
        return false;
    case TargetCheck::ForeignFile:
        fehler = deutsch ? "Die Datei gehört einem anderen Benutzer und liegt in einem Ordner, in dem jeder Dateien anlegen "
                           "darf; sie wird nicht überschrieben."
                         : "The file belongs to another user and lies in a folder where anyone may make files; it is "
                           "not written over.";
        return false;
    // Every other refusal shares the system's description below.
    case TargetCheck::InUse:
    case TargetCheck::WriteProtected:
    case TargetCheck::Folder:
    case TargetCheck::NotAFile:
    case TargetCheck::TooManyLinks:
    case TargetCheck::Failed:
        break;
    }
    // When error is 0, EIO's description is used, so a refusal never comes with an empty text.
    fehler = targetfiles::errorText(error != 0 ? error : EIO,
                                   deutsch ? targetfiles::Language::German : targetfiles::Language::English);
    return false;
}

// Refuses with the error box for the protocol file or an unreadable header, and refuses with the
// notice box when the row rejects an ASCII-only file. Otherwise it accepts, giving the path's
// folder and the protocol entry.
WahlPruefung pruefeNtv2Datei(const DateiFeld& feld, const std::string& path, const std::vector<std::string>& texte)
{
    WahlPruefung p;
    if (istProtokollDatei(path)) {
        p.nBox = 1;
        p.cMeldung = fensterText(texte, kProtokollDatei);
        return p;
    }
    bool read[2] = {false, false};
    std::vector<int> arten;
    // Only the first nArten kinds of the row are tried, in row order.
    for (int i = 0; i < feld.nArten; ++i)
        arten.push_back(feld.aArten[i]);
    std::string fehler;
    // The reader is given a probe that asks getntvheader for the header in one kind. A negative
    // result means no kind could be read, and fehler then holds the reason. Otherwise the result
    // indexes read: 0 for binary, 1 for ASCII.
    const int gelesen = liesNtv2Art(
        path, arten,
        [&](int kind) {
            const char* header = nullptr;
            return getntvheader(path.c_str(), kind, &header) != 0;
        },
        fehler);
    if (gelesen < 0) {
        p.nBox = 1;
        // Text 6 with the path, then a colon, a line break and the reader's own error text.
        p.cMeldung = ersetzeErstes(fensterText(texte, kUnlesbar), path) + ":" + kCrLf + fehler;
        return p;
    }
    read[gelesen] = true;
    // Only the kind that was read is marked, so this holds exactly when the file was read as
    // ASCII. For rows with binary tried first, that happens only after binary failed.
    if (feld.lNurAsciiVerweigert && !read[0] && read[1]) {
        p.nBox = 2;
        p.cMeldung = ersetzeErstes(fensterText(texte, kNurAscii), path);
        return p;
    }
    p.lAngenommen = true;
    p.cOrdner = getPathAlone(path);
    p.cProtokoll = ersetzeErstes(fensterText(texte, kProtokollZeile), path) + kCrLf + kCrLf;
    return p;
}

WahlPruefung pruefeZielDatei(const DateiFeld& feld, const std::string& path, const std::vector<std::string>& texte)
{
    (void)feld;
    WahlPruefung p;
    if (istProtokollDatei(path)) {
        p.nBox = 1;
        p.cMeldung = fensterText(texte, kProtokollDatei);
        return p;
    }
    std::string fehler;
    if (!exklusivSchreibbar(path, fehler)) {
        p.nBox = 1;
        p.cMeldung = fehler;
        return p;
    }
    p.lAngenommen = true;
    p.cOrdner = getPathAlone(path);
    p.cProtokoll = ersetzeErstes(fensterText(texte, kProtokollZeile), path) + kCrLf + kCrLf;
    return p;
}

// If glBusy is already set, the function returns at once: no callback runs and the flag is left as
// it was.
WahlAusgang dateiWaehlen(const DateiFeld& feld, std::string& feldText, std::string& variable,
                         const std::vector<std::string>& texte, const DateiWahlUmgebung& u)
{
    if (state.glBusy)
        return WahlAusgang::Beschaeftigt;
    state.glBusy = true;
    WahlAusgang ausgang = WahlAusgang::Abgebrochen;
    // A row with a proposed name is a target choice, which means save mode, the overwrite question
    // and the write check. Any other row gets open mode and the header check.
    const bool ziel = feld.cVorschlag != nullptr;

    // A non-empty field is replaced only after a Yes. Without a question function, a non-empty
    // field always ends as Verneint. An empty field goes straight to the dialog.
    if (!istLeer(feldText) && !(u.fragen && u.fragen(fensterText(texte, kFrage)))) {
        ausgang = WahlAusgang::Verneint;
    } else {
        // Example: with the folder /data/grids/, the ASCII target dialog starts at
        // /data/grids/NTv2_a2b.gsb and an open dialog at /data/grids/. (the folder plus ".").
        const std::string ordner = state.*feld.pOrdner;
        DateiDialogAnfrage a;
        a.lOeffnen = !ziel;
        a.cStartName = ordner + (ziel ? feld.cVorschlag : ".");
        a.cStartOrdner = ordner;
        a.cCaption = state.gcProgramm + " -- " + fensterText(texte, kCaption);
        // The row's mask and its window text come first and are selected; the all-files entry
        // follows.
        a.aFilter = {{feld.cMaske, fensterText(texte, feld.nFilterText)}, {"*.*", fensterText(texte, kAlleDateien)}};
        a.lUeberschreibFrage = ziel;
        // With no dialog function the path is empty, so the outcome stays Abgebrochen.
        const std::string path = u.dialog ? u.dialog(a) : std::string();
        if (!istLeer(path)) {
            WahlPruefung p = ziel ? pruefeZielDatei(feld, path, texte) : pruefeNtv2Datei(feld, path, texte);
            // At most one box is shown, and it is shown before acceptance or refusal is applied.
            if (p.nBox == 1 && u.meldungFehler)
                u.meldungFehler(p.cMeldung);
            else if (p.nBox == 2 && u.meldungHinweis)
                u.meldungHinweis(p.cMeldung);
            if (p.lAngenommen) {
                variable = path;
                state.*feld.pOrdner = p.cOrdner;
                feldText = variable;
                if (u.feld)
                    u.feld(feldText);
                if (u.schreibeProto)
                    u.schreibeProto(p.cProtokoll);
                ausgang = WahlAusgang::Angenommen;
            } else {
                // A refused file empties both the remembered file and the field, but the
                // remembered folder stays as it was and no protocol entry is written.
                variable.clear();
                feldText.clear();
                if (u.feld)
                    u.feld(feldText);
                ausgang = WahlAusgang::Verweigert;
            }
        }
    }
    // The button gets the focus in every outcome except Beschaeftigt, including No and cancel.
    if (u.fokus)
        u.fokus();
    // Cleared on every path that set it, since no return lies between setting and clearing.
    state.glBusy = false;
    return ausgang;
}
