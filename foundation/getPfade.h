// The three data folders and the first-run set-up, done once before any window exists.
#pragma once

#include <string>
#include <vector>

// What the folder step takes from the system; tests give their own.
struct PfadeUmgebung {
    std::string cProgOrdner;   // folder of the program file, ending in "/"
    std::string cAppData;      // parent of the per-user folder ("" when none)
    std::string cUserName;     // login name ("" when none)
    std::string cFesterOrdner; // folder of a fixed-folder installation, ending in "/"

    // The running program: its own folder, APPDATA / XDG_DATA_HOME / ~/.local/share, the login
    // name, and the fixed folder chosen when the program was built.
    static PfadeUmgebung system();
};

// Settles gcProgPfad, gcIniPfad, gcUserPfad and glNetzwerk, copies the help files and sample grids
// into the user folder and creates or updates the settings file. On failure it shows one
// information box with the first error (fixed English text) and returns FALSE.
bool getPfade();
bool getPfade(const PfadeUmgebung& umgebung);

// The copy rule: each listed file goes into the target folder when it is missing there or the
// source's day is later than the target's; copies keep the source's modification time. TRUE when
// at least one file was listed, every copy that was due succeeded and every listed name is in the
// target folder afterwards.
bool kopiereDateien(const std::vector<std::string>& patterns, const std::string& targetFolder);
