/*
 * Sets the dialog's flags by mode when it is built, and adds the hook flag on each Show, which
 * records whether a multiple selection returned more than one file.
 */
#include "classlib/openSaveDialog.h"

OpenSaveDialog::OpenSaveDialog(Window* owner, const std::string& file, bool open)
    : StandardFileDialog(owner, file, open)
{
    DWORD flags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_PATHMUSTEXIST;
    flags |= open ? OFN_FILEMUSTEXIST : OFN_HIDEREADONLY;
    Flags(flags);
}

bool OpenSaveDialog::Show()
{
    Flags(Flags() | OFN_ENABLEHOOK);
    const bool chosen = StandardFileDialog::Show();
    _lMultiple = chosen && (Flags() & OFN_ALLOWMULTISELECT) != 0 && FileNames().size() > 1;
    return chosen;
}
