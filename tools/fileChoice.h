// The file choices of the tools window: the ten choices of an existing NTv2 file and the four
// choices of a target file. One procedure serves all fourteen; a row of the member tables says
// what differs. The window lends the procedure its question box, file dialog, message boxes,
// protocol and focus through DateiWahlUmgebung, so the procedure itself needs no window.
#pragma once

#include "foundation/programState.h"
#include "tools/formFelder.h"
#include "tools/windowText.h"

#include <functional>
#include <string>
#include <vector>

// One file field of the tools window with its choice button.
struct DateiFeld {
    const char* cMethode;                 // button name = method name, "BUTANALYSEOPEN"
    DateiMember pDatei;                   // the chosen file it fills; its field is that member's row
                                          // of the form's field table (formFelder.h)
    std::string ProgramState::*pOrdner;   // remembered folder, &ProgramState::gcPfadAnalyse
    const char* cMaske;                   // "*.gsb;*.gsa"
    int nFilterText;                      // window text naming the mask
    int aArten[2];                        // NTv2 file kinds tried in order (0 binary, 1 ASCII)
    int nArten;                           // how many of them
    bool lNurAsciiVerweigert;             // a file readable only as ASCII is refused (notice 20)
    const char* cVorschlag;               // target choices: the proposed file name; else nullptr
};

// The ten choices of an existing NTv2 file, in the order of the member table.
const std::vector<DateiFeld>& ntv2DateiFelder();
// The four target choices.
const std::vector<DateiFeld>& zielDateiFelder();
// The member of a button name (either table); nullptr when there is none.
const DateiFeld* dateiFeld(const std::string& methode);

// What the file dialog is asked to show.
struct DateiDialogAnfrage {
    bool lOeffnen = true;        // open mode (the file must exist); FALSE: save mode
    std::string cStartName;      // folder + "." (open) or folder + proposed name (save)
    std::string cStartOrdner;    // initial directory
    std::string cCaption;        // gcProgramm + " -- " + window text 2
    std::vector<std::pair<std::string, std::string>> aFilter; // {mask, name}, the first selected
    bool lUeberschreibFrage = false; // save mode: ask before an existing file is overwritten
};

// What the window lends a choice. Missing functions are skipped (a missing dialog cancels).
struct DateiWahlUmgebung {
    std::function<bool(const std::string& frage)> fragen;                // modal Yes/No; TRUE = Yes
    std::function<std::string(const DateiDialogAnfrage&)> dialog;       // chosen path, "" = cancelled
    std::function<void(const std::string&)> meldungFehler;              // error box (forced)
    std::function<void(const std::string&)> meldungHinweis;             // notice box
    std::function<void(const std::string&)> schreibeProto;              // DtaCalcTools::schreibeProto
    std::function<void()> fokus;                                        // the member's button gets the focus
    std::function<void(const std::string&)> feld;                       // the member's field shows this text
};

enum class WahlAusgang {
    Beschaeftigt, // glBusy was set: nothing happened
    Verneint,     // the replace question was not answered Yes
    Abgebrochen,  // the dialog was cancelled
    Angenommen,   // the file was accepted
    Verweigert    // the file was refused (field emptied)
};

// The check of a chosen file, without dialogs.
struct WahlPruefung {
    bool lAngenommen = false;
    int nBox = 0;              // 0 no box, 1 error box, 2 notice box
    std::string cMeldung;      // the box text
    std::string cProtokoll;    // accepted: the protocol entry (text 7 with the path, CR LF CR LF)
    std::string cOrdner;       // accepted: the new remembered folder (ending in "/")
};

// An existing NTv2 file: the protocol-file test, then the header read in the member's kinds.
WahlPruefung pruefeNtv2Datei(const DateiFeld& feld, const std::string& path, const std::vector<std::string>& texte);
// A target file: the protocol-file test, then, for an existing file, the exclusive-write test.
WahlPruefung pruefeZielDatei(const DateiFeld& feld, const std::string& path, const std::vector<std::string>& texte);

// TRUE when the path names the protocol file (same text, or the same file on disk).
bool istProtokollDatei(const std::string& path);

// The exclusive-write test of a chosen target, by the writers' own rule (CheckWriteTarget): an
// existing file is opened for writing (never truncated or changed) and its lock asked for without
// taking it. FALSE with the description of the system error that refuses it: a lock held on it, a
// writer's or a reader's ("Resource temporarily unavailable"), a file or folder that may not be
// written ("Permission denied"), a folder ("Is a directory"), a device, a pipe or a socket, which
// are never opened ("Operation not permitted"); where the system's "Permission denied" would
// mislead, the writers' own text: a link another user planted in a shared folder, another user's
// file in such a folder. A path that does not exist passes (also where its folder does not), and
// nothing is created.
bool exklusivSchreibbar(const std::string& path, std::string& fehler);

// The whole choice: busy guard, replace question, dialog, check, outcome, end. feldText and
// variable are the member's field text and the chosen file it remembers; both change only when a file
// is accepted (set to the path) or refused (emptied). The remembered folder changes only on
// acceptance. glBusy is set while the choice runs and cleared at its end.
WahlAusgang dateiWaehlen(const DateiFeld& feld, std::string& feldText, std::string& variable,
                         const std::vector<std::string>& texte, const DateiWahlUmgebung& umgebung);
