// OpenSaveDialog: the program's file choice on the platform's standard file dialog (the toolkit's
// own dialog, never the desktop's). Open mode returns only an existing file; with
// OFN_ALLOWMULTISELECT switched on by the caller several files can be chosen. Callers set the
// dialog up through the base class (SetStyle, Caption, SetFilter, InitialDirectory, DefExt) and
// read the result after Show: FileName is the one full path, or empty after a cancel; after a
// multiple selection isMultiple() is TRUE and FileNames holds every full path in the dialog's order.
#pragma once

#include "platform/gui/standardDialogs.h"

#include <string>
#include <vector>

class OpenSaveDialog : public StandardFileDialog {
public:
    // file: the initial file name (a path, or a folder followed by "."); open: TRUE for an open
    // dialog, FALSE for a save dialog.
    OpenSaveDialog(Window* owner, const std::string& file, bool open = true);

    // Runs the dialog modally; TRUE when the user confirmed a choice, FALSE after a cancel.
    bool Show() override;
    bool isMultiple() const { return _lMultiple; }

private:
    bool _lMultiple = false;
};
