// The three data folders and the first-run set-up.
#include "foundation/getPfade.h"

#include "foundation/fileFunc.h"
#include "foundation/iniFunc.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "platform/gui/messageBox.h"
#include "platform/sys/files.h"

#ifndef MORVASKEL_FIXED_INSTALL_DIR
// system() adds a trailing "/" when the folder set at build time lacks one.
#define MORVASKEL_FIXED_INSTALL_DIR "/opt/morvaskel/"
#endif

namespace {

double versionsNummer(const std::string& v)
{
    // Only the last five characters are read, the tail where neueIniDatei puts the version after
    // the program name. For example, "Prog 12.34" gives 12.34.
    return zahlWert(v.size() > 5 ? v.substr(v.size() - 5) : v);
}

bool neueIniDatei(const std::string& file)
{
    bool ok = writeIniString("Copyright", "Copyright", kCopyrightText, file);
    // The second write runs even when the first one fails, because ok is checked after the call.
    // TRUE needs both writes to succeed.
    return writeIniString("Copyright", "Version", state.gcProgramm + " " + state.gcVersion, file) && ok;
}

} // namespace

PfadeUmgebung PfadeUmgebung::system()
{
    PfadeUmgebung u;
    u.cProgOrdner = GetModuleFolder();
    u.cAppData = GetAppDataFolder();
    u.cUserName = GetUserNameA();
    u.cFesterOrdner = MORVASKEL_FIXED_INSTALL_DIR;
    if (!u.cFesterOrdner.empty() && u.cFesterOrdner.back() != '/')
        u.cFesterOrdner += '/';
    return u;
}

bool kopiereDateien(const std::vector<std::string>& patterns, const std::string& targetFolder)
{
    std::vector<DirEintrag> files = directoryA(patterns);
    // An empty listing counts as failure.
    bool ok = !files.empty();
    for (const DirEintrag& f : files) {
        const std::string source = f.cFolder + f.cName;
        const std::string target = targetFolder + f.cName;
        std::int64_t targetTime = 0;
        // Days are compared, not times, so a source changed later on the same day is not copied
        // again. A target whose time cannot be read is always due.
        bool due = !GetFileModTime(target, targetTime) || LocalDateOf(f.nMTime) > LocalDateOf(targetTime);
        if (due && !CopyFileA(source, target, false))
            ok = false;
    }
    // Every listed name is checked in the target folder, including those that were not copied.
    for (const DirEintrag& f : files)
        if (!PathIsFile(targetFolder + f.cName))
            ok = false;
    return ok;
}

bool getPfade() { return getPfade(PfadeUmgebung::system()); }

bool getPfade(const PfadeUmgebung& u)
{
    // 1. Reset.
    bool ok = true;
    bool lokal = false;
    bool fest = false;
    std::string fehler;
    // glNetzwerk is reset on every call; each branch below sets the three paths itself.
    state.glNetzwerk = false;
    const std::string& p = u.cProgOrdner;

    // 2. Kind of installation, by the drive of the program folder.
    unsigned typ = getDriveTypDatei(p);
    // Drive kind 0 or 1 means the program folder cannot be used.
    if (p.empty() || typ == 0 || typ == 1) {
        fehler = "Error on access to directory\n" + p;
        ok = false;
    } else if (typ == 4) {
        state.glNetzwerk = true;
        state.gcProgPfad = p + "ProgData/";
        state.gcIniPfad = state.gcProgPfad;
        state.gcUserPfad.clear();
    } else if (!fFile(p + "morvaskel.aef")) {
        lokal = true;
        state.gcProgPfad = p + "ProgData/";
        state.gcIniPfad.clear();
        state.gcUserPfad.clear();
    } else {
        fest = true;
        state.gcProgPfad = u.cFesterOrdner;
        state.gcIniPfad = u.cFesterOrdner;
        state.gcUserPfad = u.cFesterOrdner;
    }

    if (ok && !fest) {
        // 3. The per-user folder.
        bool gefunden = false;
        // The per-user folder under cAppData comes first. The folder user/<name> in the program
        // folder is tried only for network installations.
        if (!u.cAppData.empty() && dirMakePath(u.cAppData + "/morvaskel")) {
            state.gcUserPfad = u.cAppData + "/morvaskel/";
            gefunden = true;
        }
        if (!gefunden && state.glNetzwerk && !u.cUserName.empty() && dirMakePath(p + "user/" + u.cUserName)) {
            state.gcUserPfad = p + "user/" + u.cUserName + "/";
            gefunden = true;
        }
        // There are no drive letters to try after these two.
        if (!gefunden) {
            ok = false;
            fehler = "Error on create the programs data directory";
        } else if (lokal) {
            // A local installation keeps its settings in the user folder. A network one keeps them
            // in ProgData, so only there are the two settings files different.
            state.gcIniPfad = state.gcUserPfad;
        }

        // 4. Help files.
        if (ok && !kopiereDateien({state.gcProgPfad + "morvaskel_?.html"}, state.gcUserPfad)) {
            ok = false;
            fehler = "Error on copy files to\n" + state.gcUserPfad;
        }

        // 5. Sample grids.
        if (ok) {
            const std::string ziel = state.gcUserPfad + "UserData/";
            bool zielDa = isDir(ziel) || dirMakeEx(ziel);
            // Sample grids come from UserData in the program folder, not from ProgData.
            if (!zielDa || !kopiereDateien({p + "UserData/*.gsa", p + "UserData/*.gsb"}, ziel)) {
                ok = false;
                fehler = "Error on copy files to\n" + ziel;
            }
        }

        // 6. Help from a network user folder: nothing to allow for our own help viewer.
        if (ok && state.glNetzwerk && getDriveTypDatei(state.gcUserPfad) == 4)
            setRegChmHelp();
    }

    // 7. The settings file.
    if (ok) {
        const std::string i = state.gcIniPfad + kIniName;
        const std::string userIni = state.gcUserPfad + kIniName;
        // zwei holds only for a network installation, where a second settings file lives in the
        // user folder.
        const bool zwei = state.gcIniPfad != state.gcUserPfad;
        if (fFile(i)) {
            double gespeichert = versionsNummer(getIniString("Copyright", "Version", i));
            double programm = zahlWert(state.gcVersion);
            // A newer whole-number version deletes the settings files, so that fresh ones are
            // written below; a fixed installation never deletes them. For example, stored 2.5 and
            // program 3.0 gives deletion, while stored 3.0 and program 3.1 only rewrites the
            // version.
            if (!fest && integ(programm) > integ(gespeichert)) {
                DeleteFileA(i);
                if (zwei)
                    DeleteFileA(userIni);
            } else if (programm > gespeichert) {
                const std::string version = state.gcProgramm + " " + state.gcVersion;
                writeIniString("Copyright", "Version", version, i);
                if (zwei)
                    writeIniString("Copyright", "Version", version, userIni);
            }
        }
        // The result of neueIniDatei is not used; whether the file exists is checked below
        // instead.
        if (!fFile(i))
            neueIniDatei(i);
        if (zwei && !fFile(userIni))
            neueIniDatei(userIni);
        if (!fFile(i)) {
            ok = false;
            fehler = "Error on create INI-file\n" + i;
        } else if (zwei && !fFile(userIni)) {
            ok = false;
            fehler = "Error on create INI-file\n" + userIni;
        }
    }

    // 8. Report the first failure.
    if (!ok && !fehler.empty())
        InfoBox(nullptr, state.gcProgramm, fehler).Show();
    return ok;
}
