// The file-tools dialog.
#include "shell/dlgEditor.h"

#include "classlib/openSaveDialog.h"
#include "foundation/fileFunc.h"
#include "foundation/iniFunc.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "foundation/windowPlacement.h"
#include "platform/sys/files.h"
#include "shell/dialogTexte.h"
#include "shell/dlgMsg.h"
#include "shell/ordnerWahl.h"
#include "shell/winShell.h"

#include <unistd.h>

namespace {

// Strips only spaces and tabs. "  a b\t" gives a = 2 and b = 4, so substr(2, 3) is "a b". A string
// of blanks alone gives "".
std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// A viewer program is a file that exists and may be run (a text file would be opened, not run).
bool istProgramm(const std::string& path) { return fFile(path) && ::access(path.c_str(), X_OK) == 0; }

} // namespace

// Binds the controls by their ids 100 to 108. The edits and texts get Arial 10 and the buttons
// Arial 8. The caption set here stays only until sprache() sets text 1.
DlgEditor_vo::DlgEditor_vo(Window* owner) : DialogWindow(owner, "DLGEDITOR_VO", true)
{
    const Font a10("Arial", 10, true);
    const Font a8("Arial", 8, true);
    oDCEditText = Bind<SingleLineEdit>(100);
    oCCEditHilfe = Bind<PushButton>(101);
    oCCEditAbbrechen = Bind<PushButton>(102);
    oCCEditWeiter = Bind<PushButton>(103);
    oDCText1 = Bind<FixedText>(104);
    oCCButSuchTextEd = Bind<PushButton>(105);
    oDCText3 = Bind<FixedText>(106);
    oDCEditProto = Bind<SingleLineEdit>(107);
    oCCButSuchProtoPath = Bind<PushButton>(108);
    for (Control* c : std::initializer_list<Control*>{oDCEditText, oDCText1, oDCText3, oDCEditProto})
        c->ChangeFont(a10);
    for (Control* c : std::initializer_list<Control*>{oCCEditHilfe, oCCEditAbbrechen, oCCEditWeiter, oCCButSuchTextEd,
                                                      oCCButSuchProtoPath})
        c->ChangeFont(a8);
    Caption("Auswahl von Dateiwerkzeugen");
}

DlgEditor::DlgEditor(Window* owner) : DlgEditor_vo(owner)
{
    // Each command name from the dialog runs its handler on this object.
    Commands().Add("EDITWEITER", [this] { editWeiter(); });
    Commands().Add("EDITABBRECHEN", [this] { editAbbrechen(); });
    Commands().Add("EDITHILFE", [this] { editHilfe(); });
    Commands().Add("BUTSUCHTEXTED", [this] { butSuchTextEd(); });
    Commands().Add("BUTSUCHPROTOPATH", [this] { butSuchProtoPath(); });
    oDCEditText->TextValue(getIniString("Config", "TextEditor", userIniFile(), 4096));
    oDCEditProto->TextValue(state.gcPfadProto);
    // Runs after both edits are filled. It changes only labels and the caption, never the values.
    sprache();
    oDCEditText->SetFocus();
    fenAufFenZentrieren(Handle());
}

void DlgEditor::sprache() { dialogSprache(*this, "DLGEDITOR", _aSpr); }

void DlgEditor::butSuchTextEd()
{
    // With an empty entry the file dialog opens in the user folder with "*". Otherwise it opens at
    // the entry's own folder and name.
    std::string folder = state.gcUserPfad;
    std::string name = "*";
    const std::string current = trim(oDCEditText->TextValue());
    if (!current.empty()) {
        folder = getPathAlone(current);
        name = getPathComponents(current);
    }
    OpenSaveDialog dlg(this, folder + name, true);
    dlg.SetStyle(OFN_HIDEREADONLY);
    dlg.Caption(state.gcProgramm + " -- " + sprText(_aSpr, 2));
    // Programs have no extension of their own here: the first filter lists every file.
    dlg.SetFilter({"*", "*.*"}, {sprText(_aSpr, 4), sprText(_aSpr, 5)}, 1);
    dlg.InitialDirectory(folder);
    // A cancelled dialog leaves the entry as it was.
    if (dlg.Show())
        oDCEditText->TextValue(dlg.FileName());
}

void DlgEditor::butSuchProtoPath()
{
    // Opens at the folder part of the current entry. An empty result, from a cancel, keeps the
    // entry.
    const std::string folder =
        waehleOrdner(this, state.gcProgramm + " -- " + sprText(_aSpr, 3), getPathAlone(trim(oDCEditProto->TextValue())));
    if (!folder.empty())
        oDCEditProto->TextValue(folder);
}

void DlgEditor::editWeiter()
{
    // allValid decides whether the dialog closes. store decides whether the current value is kept.
    // Both start true for each check.
    bool allValid = true;
    bool store = true;
    const std::string viewer = trim(oDCEditText->TextValue());
    // An empty entry counts as valid and is written, so the stored viewer is cleared.
    if (!viewer.empty() && !istProgramm(viewer)) {
        if (state.goDlgMsg != nullptr)
            state.goDlgMsg->meldungFehler(sprText(_aSpr, 6));
        allValid = false;
        store = false;
    }
    // A viewer that could not be stored is told with the writer's reason, and the dialog stays open
    // as for the other faults here (the folder below is taken all the same).
    if (store && !writeIniString("Config", "TextEditor", viewer, userIniFile())) {
        if (state.goDlgMsg != nullptr) {
            std::string text = sprText(_aSpr, 8);
            if (const size_t at = text.find('#'); at != std::string::npos)
                text.replace(at, 1, userIniFile());
            state.goDlgMsg->meldungFehler(text + " " + LastWriteFaultText());
        }
        allValid = false;
    }
    // The folder is checked and stored on its own, whatever the viewer check gave.
    store = true;
    std::string folder = trim(oDCEditProto->TextValue());
    if (!folder.empty()) {
        // A folder such as "/tmp" is kept as "/tmp/". An empty entry stores an empty folder.
        if (folder.back() != '/')
            folder += '/';
        if (!isDir(folder)) {
            if (state.goDlgMsg != nullptr)
                state.goDlgMsg->meldungFehler(sprText(_aSpr, 7));
            allValid = false;
            store = false;
        }
    }
    if (store)
        state.gcPfadProto = folder;
    // Any failed check keeps the dialog open, while the values that passed stay stored.
    if (allValid)
        EndDialog(1);
}

// Ends with 0 and stores nothing. Only editWeiter() writes.
void DlgEditor::editAbbrechen() { EndDialog(0); }

void DlgEditor::editHilfe()
{
    // Without a shell the help button does nothing.
    if (state.goWinShell != nullptr)
        state.goWinShell->zeigeHilfe("a_editoreinstellung");
}
