// The program state every window shares: folders, settings, colours, the main objects and the run
// control. One object, `state`, on the GUI thread only. The object pointers do not own: the shell
// owns the tools window, the message service and the printing device; each window clears its own
// pointer when it goes.
#pragma once

#include "platform/sys/wintypes.h"

#include <array>
#include <string>
#include <vector>

class WinShell;
class DtaCalcTools;
class DlgMsg;
class PrintingDevice;
class WerkzeugFenster; // the operations every tool window answers by name

// One row of the child-window registry.
struct FensterEintrag {
    WerkzeugFenster* oWindow = nullptr; // owned by the shell's window management, not by the row
    std::string cId;                    // "ASCII", "ANALYSE", ...
    int nLevel = 1;                     // colour changes go to rows of level 2 or less
    std::string cName;                  // file-name stem used when the window is saved
    int nKind = 1;                      // 1 result dialog, 2 graphic view
};

// One row of the language table.
struct SprachEintrag {
    std::string cCode;     // three lower-case letters ("ger", "eng")
    int nNummer = 2;       // 1 for "ger", else 2 (no code reads it)
    std::string cPfad;     // full path of the language file
    std::string cName;     // display name
    UINT nCodePage = 0;    // code page of the file's texts, 0 = no conversion
    bool lWarnung = false; // the language needs another system code page
};

struct ProgramState {
    // Folders and installation, fixed by the start-up folder step.
    bool glNetzwerk = false;
    std::string gcProgPfad; // language and help files of the installation, ends in "/"
    std::string gcIniPfad;  // folder of the settings file with the version entry, ends in "/"
    std::string gcUserPfad; // per-user folder, ends in "/"

    // Program identity.
    std::string gcProgramm = "Morvaskel";
    std::string gcVersion = "7.01";

    // Settings (read by the shell from the settings file, written back when it closes).
    std::string gcSprache = "eng";
    bool glTooltip = true;
    bool glEndeNachfrage = true;
    bool glBegruessung = true;
    std::string gcFarben;
    std::array<COLORREF, 5> gaFarben{};         // element 3 (of 0..4) background, 4 gradient colour
    std::array<HBRUSH, 5> gaPinsel{};           // made from gaFarben by the shell (gdi objects)
    std::array<COLORREF, 5> gaFarbenStandard{}; // set by the settings loader
    bool glFarbenGesetzt = false;               // gaFarben hold colours (false: "five empty elements")
    int gnGradient = 0;
    int gnGradDir = 0;
    std::string gcPfadAnalyse, gcPfadGitter, gcPfadPoly, gcPfadShift, gcPfadAsciiAsc, gcPfadAsciiBin,
        gcPfadBinaryBin, gcPfadBinaryAsc, gcPfadExtractAkt, gcPfadExtractNew, gcPfadExportQuell,
        gcPfadExportZiel, gcPfadImportQuell, gcPfadImportZiel, gcPfadAusgabe, gcPfadProto;

    // Main objects (non-owning).
    WinShell* goWinShell = nullptr;
    DtaCalcTools* goDtaCalcTools = nullptr;
    DlgMsg* goDlgMsg = nullptr;
    PrintingDevice* goDrucker = nullptr;
    std::vector<FensterEintrag> gaFenster;
    bool glFensterAngelegt = false; // gaFenster exists (made by the shell, released when it closes)
    std::vector<SprachEintrag> gaSprachen;

    // Run control.
    bool glBusy = false;
    bool glStop = false;

    // System captions of the standard message-box buttons (OK, Cancel, Abort, Retry, Ignore, Yes,
    // No, Help), filled on first use by the class library.
    std::array<std::string, 8> gaButtonCaptions;

    // The 16 remembered folders with their settings keys, in the order they are saved.
    struct PfadKey {
        const char* key;
        std::string ProgramState::*member;
    };
    static const std::array<PfadKey, 16>& pfadKeys();
};

extern ProgramState state;

// Puts every value back to its start value (tests).
void resetProgramState();

// The five standard colours (red, green, blue).
constexpr std::array<COLORREF, 5> kFarbenStandard = {RGB(220, 250, 235), RGB(255, 225, 225), RGB(240, 225, 255),
                                                     RGB(153, 204, 153), RGB(222, 240, 222)};
