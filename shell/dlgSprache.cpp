// The language chooser.
#include "shell/dlgSprache.h"

#include "foundation/programState.h"
#include "foundation/windowPlacement.h"
#include "platform/gui/messageBox.h"
#include "shell/dialogTexte.h"
#include "shell/winShell.h"

// Binds the list and the three buttons to dialog item IDs 100 to 103.
DlgChoose_vo::DlgChoose_vo(Window* owner) : DialogWindow(owner, "DLGCHOOSE_VO", true)
{
    const Font bold("Arial", 8, true);
    oCCChooseHilfe = Bind<PushButton>(100);
    oCCChooseAbbrechen = Bind<PushButton>(101);
    oCCChooseWeiter = Bind<PushButton>(102);
    oDCComChoose = Bind<ListBox>(103);
    for (PushButton* b : {oCCChooseHilfe, oCCChooseAbbrechen, oCCChooseWeiter})
        b->ChangeFont(bold);
    oDCComChoose->ChangeFont(Font("Arial", 8));
    Caption("");
}

DlgSprache::DlgSprache(Window* owner) : DlgChoose_vo(owner)
{
    Commands().Add("CHOOSEWEITER", [this] { chooseWeiter(); });
    Commands().Add("CHOOSEABBRECHEN", [this] { chooseAbbrechen(); });
    Commands().Add("CHOOSEHILFE", [this] { chooseHilfe(); });
    sprache();
    eintragSprachen();
    oDCComChoose->SetFocus();
    fenAufFenZentrieren(Handle());
}

void DlgSprache::sprache() { dialogSprache(*this, "DLGSPRACHE", _aSpr); }

void DlgSprache::eintragSprachen()
{
    // If the current code matches no entry, the first row stays preselected; if codes repeat, the
    // last match wins. List rows are numbered from 1.
    _nAktuell = 1;
    oDCComChoose->DeleteAll();
    for (size_t i = 0; i < state.gaSprachen.size(); ++i) {
        oDCComChoose->AddItem(state.gaSprachen[i].cName);
        if (state.gaSprachen[i].cCode == state.gcSprache)
            _nAktuell = static_cast<int>(i + 1);
    }
    if (!state.gaSprachen.empty())
        oDCComChoose->CurrentItemNo(_nAktuell);
}

std::string DlgSprache::cSprache() const
{
    const int n = oDCComChoose->CurrentItemNo();
    // With no row selected, or a row outside the table, the result is an empty code.
    if (n < 1 || static_cast<size_t>(n) > state.gaSprachen.size())
        return {};
    return state.gaSprachen[static_cast<size_t>(n - 1)].cCode;
}

void DlgSprache::chooseWeiter()
{
    int result = 0;
    const int n = oDCComChoose->CurrentItemNo();
    // Ends with 1 only for a valid row that differs from the preselected one; for example, with
    // the current language on row 1, picking row 2 gives 1, and picking row 1 again gives 0.
    if (n >= 1 && static_cast<size_t>(n) <= state.gaSprachen.size() && n != _nAktuell) {
        result = 1;
        if (state.gaSprachen[static_cast<size_t>(n - 1)].lWarnung) {
            std::string frage = sprText(_aSpr, 2);
            const size_t akt = static_cast<size_t>(_nAktuell - 1);
            // The extra text 3 is added only when the current language's code is not "eng".
            if (akt < state.gaSprachen.size() && state.gaSprachen[akt].cCode != "eng")
                frage += "\n\n" + sprText(_aSpr, 3);
            TextBox box(Handle(), sprText(_aSpr, 1), frage, MB_YESNO | MB_ICONQUESTION);
            // Answering No still closes the dialog, but with 0, so the language stays as it is.
            if (box.Show() != IDYES)
                result = 0;
        }
    }
    EndDialog(result);
}

void DlgSprache::chooseAbbrechen() { EndDialog(0); }

void DlgSprache::chooseHilfe()
{
    if (state.goWinShell != nullptr)
        state.goWinShell->zeigeHilfe("a_spracheauswahl");
}

LRESULT DlgSprache::Dispatch(Event& event)
{
    const LRESULT result = DlgChoose_vo::Dispatch(event);
    // A double click on a list row (the list's notification 2) accepts it.
    if (event.uMsg == WM_COMMAND && ((event.wParam >> 16) & 0xFFFF) == 2)
        chooseWeiter();
    return result;
}
