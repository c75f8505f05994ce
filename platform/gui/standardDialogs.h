// The standard dialogs: file (open and save), folder, colour and font. They are the toolkit's own
// dialogs (never the desktop's), modal, and can be driven by tests through the driver seams below.
#pragma once

#include "platform/gui/controls.h"

#include <functional>
#include <string>
#include <vector>

// Style flags of the file dialog (the platform's OFN_ values).
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_SHOWHELP = 0x00000010; // a help button that calls Help() and leaves the dialog open

class StandardFileDialog
{
  public:
    // fileName: the initial file name (a path; a folder followed by "." names only the folder).
    StandardFileDialog(Window* owner, const std::string& fileName, bool open = true);
    virtual ~StandardFileDialog() = default;

    void SetStyle(DWORD flags, bool on = true);
    DWORD Flags() const { return _nFlags; }
    void Flags(DWORD flags) { _nFlags = flags; }
    bool IsOpenDialog() const { return _lOpen; }
    void SetOpenDialog(bool open) { _lOpen = open; }
    void Caption(const std::string& caption) { _cCaption = caption; }
    const std::string& Caption() const { return _cCaption; }
    // Filters: patterns ("*.gsb;*.gsa") with their descriptions; index counts from 1.
    void SetFilter(const std::vector<std::string>& patterns, const std::vector<std::string>& descriptions,
                   int index = 1);
    int FilterIndex() const { return _nFilterIndex; }
    void InitialDirectory(const std::string& folder) { _cInitialDirectory = folder; }
    void DefExt(const std::string& extension) { _cDefExt = extension; }
    Window* Owner() const { return _pOwner; }

    // Runs the dialog. TRUE when the user chose: FileName is the full path (the first one when
    // several were chosen; FileNames has them all). FALSE after a cancel: FileName is empty.
    // Open dialogs return existing files only; with OFN_ALLOWMULTISELECT several can be chosen.
    // What the name field says is the choice (a name in the folder shown, or a full path, typed or
    // filled in by a click in the list); a folder typed is opened, and a name that is not one
    // acceptable file is refused with a warning while the dialog stays open.
    virtual bool Show();
    const std::string& FileName() const { return _cFileName; }
    const std::vector<std::string>& FileNames() const { return _aFileNames; }
    // The dialog's help request from its help button (OFN_SHOWHELP); nothing here.
    virtual void Help() {}

  private:
    Window* _pOwner;
    std::string _cFileName;
    std::vector<std::string> _aFileNames;
    bool _lOpen;
    DWORD _nFlags = OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_ENABLESIZING;
    std::string _cCaption;
    std::vector<std::string> _aPatterns;
    std::vector<std::string> _aDescriptions;
    int _nFilterIndex = 1;
    std::string _cInitialDirectory;
    std::string _cDefExt;
};

class StandardFolderDialog
{
  public:
    StandardFolderDialog(Window* owner, const std::string& caption, const std::string& startFolder);
    virtual ~StandardFolderDialog() = default;
    // TRUE when a folder was chosen; FolderName is it, ending with "/".
    virtual bool Show();
    const std::string& FolderName() const { return _cFolder; }
    void Destroy() {}
    // The warnings of a refused choice, in the program's language: none or several folders chosen,
    // and a name that is no existing folder ("#" stands for the name). Empty: the built-in texts.
    void RefusalTexts(const std::string& noFolder, const std::string& notAFolder)
    {
        _cKeinOrdner = noFolder;
        _cKeinOrdnerName = notAFolder;
    }

  private:
    Window* _pOwner;
    std::string _cCaption;
    std::string _cStart;
    std::string _cFolder;
    std::string _cKeinOrdner;
    std::string _cKeinOrdnerName;
};

// The open file or folder dialog as a test drives it.
class FileDialogView
{
  public:
    virtual ~FileDialogView() = default;
    virtual std::string Caption() const = 0;
    virtual std::string Directory() const = 0; // ends with "/"
    virtual bool IsSaveDialog() const = 0;
    virtual bool IsFolderDialog() const = 0;
    // Presses the help button (none without OFN_SHOWHELP): FALSE when there is none.
    virtual bool PressHelp() { return false; }
    // The file filters as the dialog offers them ("description (patterns)"), and the chosen one.
    virtual std::vector<std::string> Filters() const { return {}; }
    virtual std::string SelectedFilter() const { return {}; }
    // Enters file names (or one folder) into the name field, as the user would type them.
    virtual void Choose(const std::vector<std::string>& names) = 0;
    // Presses the accept button (the dialog may refuse, as it would for the user: a file that must
    // exist and does not) or the cancel button.
    virtual void Accept() = 0;
    virtual void Reject() = 0;
    virtual bool IsOpen() const = 0;
};
// Test seam: called from the event loop when a file or folder dialog opens. Null: none.
void SetFileDialogDriver(std::function<void(FileDialogView&)> driver);

class StandardColorDialog
{
  public:
    StandardColorDialog(Window* owner, COLORREF initial);
    virtual ~StandardColorDialog() = default;
    virtual bool Show();
    COLORREF Color() const { return _nColor; }

  private:
    Window* _pOwner;
    COLORREF _nColor;
};

class StandardFontDialog
{
  public:
    StandardFontDialog(Window* owner, const Font& initial);
    virtual ~StandardFontDialog() = default;
    // Sizes outside the limits (points; 0 = none) cannot be chosen.
    void SizeLimits(int minimum, int maximum);
    virtual bool Show();
    const Font& ChosenFont() const { return _oFont; }

  private:
    Window* _pOwner;
    Font _oFont;
    int _nMin = 0;
    int _nMax = 0;
};

// Test seams for the colour and font dialogs: when set, the function answers in place of the dialog
// (TRUE = confirmed, with the value it leaves in its argument).
void SetColorDialogDriver(std::function<bool(COLORREF&)> driver);
void SetFontDialogDriver(std::function<bool(Font&)> driver);
