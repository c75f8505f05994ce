#include "platform/gui/standardDialogs.h"
#include "platform/gui/window_qt.h"
#include "platform/gui/handle_qt.h"
#include "platform/gui/messageBox.h"
#include "platform/gui/standardButtonText.h"
#include "platform/gui/strayKeys_qt.h"

#include <QAbstractItemView>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace {

std::function<void(FileDialogView&)>& fileDriver()
{
    static std::function<void(FileDialogView&)> driver;
    return driver;
}
std::function<bool(COLORREF&)>& colorDriver()
{
    static std::function<bool(COLORREF&)> driver;
    return driver;
}
std::function<bool(Font&)>& fontDriver()
{
    static std::function<bool(Font&)> driver;
    return driver;
}

class QtFileDialogView : public FileDialogView
{
  public:
    explicit QtFileDialogView(QFileDialog* dialog) : _dialog(dialog) {}
    std::string Caption() const override
    {
        return _dialog.isNull() ? std::string() : _dialog->windowTitle().toStdString();
    }
    std::string Directory() const override
    {
        if (_dialog.isNull())
            return {};
        QString d = _dialog->directory().absolutePath();
        if (!d.endsWith(QLatin1Char('/')))
            d += QLatin1Char('/');
        return d.toStdString();
    }
    bool PressHelp() override
    {
        if (_dialog.isNull())
            return false;
        for (QDialogButtonBox* box : _dialog->findChildren<QDialogButtonBox*>())
            if (QPushButton* help = box->button(QDialogButtonBox::Help)) {
                help->click();
                return true;
            }
        return false;
    }
    std::vector<std::string> Filters() const override
    {
        std::vector<std::string> out;
        if (!_dialog.isNull())
            for (const QString& f : _dialog->nameFilters())
                out.push_back(f.toStdString());
        return out;
    }
    std::string SelectedFilter() const override
    {
        return _dialog.isNull() ? std::string() : _dialog->selectedNameFilter().toStdString();
    }
    bool IsSaveDialog() const override
    {
        return !_dialog.isNull() && _dialog->acceptMode() == QFileDialog::AcceptSave;
    }
    bool IsFolderDialog() const override
    {
        return !_dialog.isNull() && _dialog->fileMode() == QFileDialog::Directory;
    }
    void Choose(const std::vector<std::string>& names) override
    {
        if (_dialog.isNull())
            return;
        _chosen.clear();
        for (const std::string& n : names)
            _chosen << QString::fromStdString(n);
        QString text;
        if (names.size() == 1) {
            text = QString::fromStdString(names.front());
        } else {
            for (const std::string& n : names)
                text += QLatin1Char('"') + QString::fromStdString(n) + QStringLiteral("\" ");
        }
        if (auto* edit = _dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            edit->setText(text);
        else
            _dialog->selectFile(text);
    }
    void Accept() override
    {
        if (_dialog.isNull())
            return;
        // A name that must exist and does not is refused here, as the dialog would refuse it after
        // its warning box (which would wait for a user).
        const QFileDialog::FileMode mode = _dialog->fileMode();
        if (mode == QFileDialog::ExistingFile || mode == QFileDialog::ExistingFiles) {
            for (const QString& name : _chosen) {
                const QFileInfo info(QDir(_dialog->directory()).absoluteFilePath(name));
                if (!info.isFile())
                    return;
            }
        }
        QMetaObject::invokeMethod(_dialog.data(), "accept", Qt::DirectConnection);
    }
    void Reject() override
    {
        if (!_dialog.isNull())
            _dialog->reject();
    }
    bool IsOpen() const override { return !_dialog.isNull() && _dialog->isVisible(); }

  private:
    QPointer<QFileDialog> _dialog;
    QStringList _chosen;
};

// Runs a file dialog modally, handing it to the test driver once it is up. No key typed into it is
// lost while its name field's completion list opens and closes (a Return pressed as the list closes
// accepts the dialog): the list holds the keyboard while it is open, and keys still on their way to
// it when it closes reach the dialog (strayKeys_qt.h), for as long as the dialog runs.
bool runFileDialog(QFileDialog& dialog)
{
    const StrayKeyRedirect strayKeys;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (fileDriver()) {
        QPointer<QFileDialog> guard(&dialog);
        QTimer::singleShot(0, &dialog, [guard]() {
            if (!guard.isNull() && fileDriver()) {
                QtFileDialogView view(guard.data());
                fileDriver()(view);
            }
        });
    }
    return dialog.exec() == QDialog::Accepted;
}

QString nativeFolderOf(const std::string& fileName)
{
    if (fileName.empty())
        return {};
    const QFileInfo info(QString::fromStdString(fileName));
    if (info.isDir())
        return info.absoluteFilePath();
    return info.absolutePath();
}

QColor qtColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Our file and folder dialogs read what the user typed into the name field themselves. The toolkit's
// dialog selects rows of its list while the user types (for "/home/grids/n.gsb" the rows "/",
// "home", "grids" and "n.gsb" in turn) and writes the selection back into the field as soon as the
// field is not focused: under a window manager whose focus follows the pointer that happens when
// the completion list opens under the pointer (or the pointer rests outside the dialog), and the
// typed path becomes its last name, read against the folder shown. Its accept then goes by the
// selected rows rather than by the field. Here typing selects no rows, the accept button follows
// the field, and the dialogs' accept reads the field (a name relative to the folder shown, or a full
// path); rows clicked in the list still fill the field as before.
class TypedNameDialog : public QFileDialog
{
  public:
    explicit TypedNameDialog(QWidget* parent) : QFileDialog(parent)
    {
        setOption(QFileDialog::DontUseNativeDialog, true);
        if (QLineEdit* edit = nameField()) {
            QObject::disconnect(edit, &QLineEdit::textChanged, this, nullptr);
            QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
                if (auto* box = findChild<QDialogButtonBox*>())
                    for (auto which : {QDialogButtonBox::Open, QDialogButtonBox::Save})
                        if (QPushButton* ok = box->button(which))
                            ok->setEnabled(!text.trimmed().isEmpty() || !selectedFiles().isEmpty());
            });
        }
        // The detail list's size, type and date columns take the width their texts need, so that
        // "560 bytes" or a whole date is read, not cut in the middle; the name column has the rest.
        if (QHeaderView* header = listHeader()) {
            header->setStretchLastSection(false);
            header->setSectionResizeMode(QHeaderView::ResizeToContents);
            header->setSectionResizeMode(0, QHeaderView::Stretch);
        }
    }
    // The toolkit keeps the list's columns for the file dialogs of every program of the user when
    // the dialog ends: they go there with the widths they have and sizable by hand, as its own
    // dialogs leave them.
    ~TypedNameDialog() override
    {
        if (QHeaderView* header = listHeader()) {
            header->setSectionResizeMode(QHeaderView::Interactive);
            header->setStretchLastSection(true);
        }
    }

  protected:
    QLineEdit* nameField() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
    QHeaderView* listHeader() const
    {
        auto* list = findChild<QTreeView*>(QStringLiteral("treeView"));
        return list != nullptr ? list->header() : nullptr;
    }
    QString typedText() const
    {
        const QLineEdit* edit = nameField();
        return edit != nullptr ? edit->text().trimmed() : QString();
    }
    // The names in the field: one name, or each name of a list of quoted names ("a" "b").
    static QStringList typedNames(const QString& typed)
    {
        QStringList names;
        if (!typed.contains(QLatin1Char('"'))) {
            if (!typed.isEmpty())
                names << typed;
            return names;
        }
        for (const QString& part : typed.split(QLatin1Char('"'), Qt::SkipEmptyParts))
            if (!part.trimmed().isEmpty())
                names << part;
        return names;
    }
    // A typed name as a full path: relative names count from the folder shown; "~" is the home folder.
    QString fullPath(const QString& name) const
    {
        QString path = name;
        if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/")))
            path = QDir::homePath() + path.mid(1);
        return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : directory().absoluteFilePath(path));
    }
    void warn(const QString& text)
    {
        TextBox(hwndFromWidget(this), windowTitle().toStdString(), text.toStdString(), MB_OK | MB_ICONEXCLAMATION)
            .Show();
    }
};

// The folder dialog: the folder chosen is what the name field says, typed or filled in by a click
// in the list; with the field empty, the folder shown or the one selected. A choice that is not
// exactly one existing folder is refused with a warning, and the dialog stays open.
class FolderChooser : public TypedNameDialog
{
  public:
    explicit FolderChooser(QWidget* parent) : TypedNameDialog(parent) {}
    QString chosen() const { return _chosen; }
    std::string keinOrdner = "Please choose one folder.";
    std::string keinOrdnerName = "#\nis not an existing folder. Please choose one folder.";
    void accept() override
    {
        QString refused;
        const QString folder = resolve(refused);
        if (folder.isEmpty()) {
            const std::string text = refused.isEmpty() ? keinOrdner : ersetzeName(keinOrdnerName, refused.toStdString());
            TextBox(hwndFromWidget(this), windowTitle().toStdString(), text, MB_OK | MB_ICONEXCLAMATION).Show();
            return;
        }
        _chosen = folder;
        QDialog::accept();
    }

  private:
    static std::string ersetzeName(std::string text, const std::string& name)
    {
        const size_t at = text.find('#');
        return at == std::string::npos ? text : text.replace(at, 1, name);
    }
    QString resolve(QString& refused) const
    {
        const QString typed = typedText();
        const QStringList names = typed.isEmpty() ? selectedFiles() : typedNames(typed);
        if (names.size() != 1)
            return {}; // none or several: the warning names none of them
        const QString& name = names.front();
        const QFileInfo info(fullPath(name));
        if (!info.isDir()) {
            refused = name;
            return {};
        }
        return QDir::cleanPath(info.absoluteFilePath());
    }
    QString _chosen;
};

// A warning of the toolkit's file dialog in the language of its other texts (the system's).
QString fileDialogText(const char* source)
{
    return QString::fromStdString(StandardDialogText("QFileDialog", source));
}

// The file dialog: the files chosen are what the name field says (one name, or a list of quoted
// names where several may be chosen). A folder typed is opened; a choice that is not one acceptable
// file (a file that must exist and does not, a folder that does not exist, several names where one
// is wanted) is refused with a warning, and the dialog stays open. With the field empty the dialog
// goes by the rows selected, as the toolkit's does.
class FileChooser : public TypedNameDialog
{
  public:
    explicit FileChooser(QWidget* parent) : TypedNameDialog(parent) {}
    void accept() override
    {
        const QString typed = typedText();
        const QStringList names = typedNames(typed);
        if (names.isEmpty()) {
            QFileDialog::accept();
            return;
        }
        QStringList paths;
        for (const QString& name : names)
            paths << fullPath(name);
        if (paths.size() == 1 && QFileInfo(paths.front()).isDir()) {
            setDirectory(paths.front());
            nameField()->clear();
            return;
        }
        const bool mustExist = fileMode() == QFileDialog::ExistingFile || fileMode() == QFileDialog::ExistingFiles;
        if (paths.size() > 1 && fileMode() != QFileDialog::ExistingFiles) {
            warn(fileDialogText("%1\nFile not found.\nPlease verify the correct file name was given.").arg(typed));
            return;
        }
        for (const QString& path : paths) {
            const QFileInfo info(path);
            if (!info.absoluteDir().exists()) {
                warn(fileDialogText("%1\nDirectory not found.\nPlease verify the correct directory name was given.")
                         .arg(info.absolutePath()));
                return;
            }
            if (info.isDir() || (mustExist && !info.isFile())) {
                warn(fileDialogText("%1\nFile not found.\nPlease verify the correct file name was given.").arg(path));
                return;
            }
        }
        // The toolkit's accept (the question before an existing file is replaced, the default
        // extension) then reads the full paths from the field, not rows selected earlier.
        for (const char* list : {"listView", "treeView"})
            if (auto* view = findChild<QAbstractItemView*>(QLatin1String(list)); view && view->selectionModel())
                view->selectionModel()->clearSelection();
        if (paths.size() == 1) {
            nameField()->setText(paths.front());
        } else {
            QString list;
            for (const QString& path : paths)
                list += QLatin1Char('"') + path + QStringLiteral("\" ");
            nameField()->setText(list.trimmed());
        }
        QFileDialog::accept();
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// File dialog

StandardFileDialog::StandardFileDialog(Window* owner, const std::string& fileName, bool open)
    : _pOwner(owner), _cFileName(fileName), _lOpen(open)
{
    _nFlags |= open ? OFN_FILEMUSTEXIST : OFN_HIDEREADONLY;
}

void StandardFileDialog::SetStyle(DWORD flags, bool on)
{
    if (on)
        _nFlags |= flags;
    else
        _nFlags &= ~flags;
}

void StandardFileDialog::SetFilter(const std::vector<std::string>& patterns,
                                   const std::vector<std::string>& descriptions, int index)
{
    _aPatterns = patterns;
    _aDescriptions = descriptions;
    _nFilterIndex = index;
}

bool StandardFileDialog::Show()
{
    const bool multi = _lOpen && (_nFlags & OFN_ALLOWMULTISELECT) != 0;
    FileChooser dialog(childParentOf(_pOwner));
    dialog.setWindowTitle(QString::fromStdString(_cCaption));
    dialog.setAcceptMode(_lOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(_lOpen ? (multi ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile)
                              : QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (_nFlags & OFN_OVERWRITEPROMPT) == 0);
    QStringList filters;
    for (size_t i = 0; i < _aPatterns.size(); ++i) {
        QString patterns = QString::fromStdString(_aPatterns[i]);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" means every file, also the many here without a dot in their name.
        QStringList each = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& p : each)
            if (p == QStringLiteral("*.*"))
                p = QStringLiteral("*");
        patterns = each.join(QLatin1Char(' '));
        QString description = i < _aDescriptions.size() ? QString::fromStdString(_aDescriptions[i]) : patterns;
        // A description that names its patterns itself ("NTv2 files (*.gsb, *.gsa)") shows them
        // once, in the dialog's own form.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        if (open > 0 && description.endsWith(QLatin1Char(')')) && description.indexOf(QLatin1Char('*'), open) > 0)
            description = description.left(open).trimmed();
        filters << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        const int index = (_nFilterIndex >= 1 && _nFilterIndex <= filters.size()) ? _nFilterIndex : 1;
        dialog.selectNameFilter(filters.at(index - 1));
    }
    if (!_cDefExt.empty())
        dialog.setDefaultSuffix(QString::fromStdString(_cDefExt));
    // Start folder: the initial folder, else the folder of the initial name; a name other than "."
    // is proposed in the name field.
    QString start = QString::fromStdString(_cInitialDirectory);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = nativeFolderOf(_cFileName);
    if (!start.isEmpty())
        dialog.setDirectory(start);
    const QString proposed = QFileInfo(QString::fromStdString(_cFileName)).fileName();
    if (!proposed.isEmpty() && proposed != QStringLiteral(".") &&
        !QFileInfo(QString::fromStdString(_cFileName)).isDir())
        dialog.selectFile(proposed);

    if ((_nFlags & OFN_SHOWHELP) != 0) {
        // Our own dialog (never the desktop's): its button row gets the help button.
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        if (auto* box = dialog.findChild<QDialogButtonBox*>())
            QObject::connect(box->addButton(QDialogButtonBox::Help), &QPushButton::clicked, [this]() { Help(); });
    }
    const bool accepted = runFileDialog(dialog);
    if (!filters.isEmpty())
        _nFilterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    _aFileNames.clear();
    _cFileName.clear();
    if (!accepted)
        return false;
    for (const QString& f : dialog.selectedFiles()) {
        const QFileInfo info(f);
        // The folder of the chosen name must exist; an open dialog's files must exist too.
        if (!info.absoluteDir().exists() || (_lOpen && !info.isFile()))
            continue;
        _aFileNames.push_back(info.absoluteFilePath().toStdString());
    }
    if (_aFileNames.empty())
        return false;
    _cFileName = _aFileNames.front();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Folder dialog

StandardFolderDialog::StandardFolderDialog(Window* owner, const std::string& caption,
                                           const std::string& startFolder)
    : _pOwner(owner), _cCaption(caption), _cStart(startFolder)
{
}

bool StandardFolderDialog::Show()
{
    FolderChooser dialog(childParentOf(_pOwner));
    dialog.setWindowTitle(QString::fromStdString(_cCaption));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!_cKeinOrdner.empty())
        dialog.keinOrdner = _cKeinOrdner;
    if (!_cKeinOrdnerName.empty())
        dialog.keinOrdnerName = _cKeinOrdnerName;
    if (!_cStart.empty() && QFileInfo(QString::fromStdString(_cStart)).isDir())
        dialog.setDirectory(QString::fromStdString(_cStart));
    _cFolder.clear();
    if (!runFileDialog(dialog) || dialog.chosen().isEmpty())
        return false;
    QString folder = dialog.chosen();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    _cFolder = folder.toStdString();
    return true;
}

void SetFileDialogDriver(std::function<void(FileDialogView&)> driver)
{
    fileDriver() = std::move(driver);
}

// ---------------------------------------------------------------------------------------------
// Colour and font dialogs

StandardColorDialog::StandardColorDialog(Window* owner, COLORREF initial) : _pOwner(owner), _nColor(initial)
{
}

bool StandardColorDialog::Show()
{
    if (colorDriver()) {
        COLORREF c = _nColor;
        if (!colorDriver()(c))
            return false;
        _nColor = c;
        return true;
    }
    const QColor chosen = QColorDialog::getColor(qtColor(_nColor), childParentOf(_pOwner), QString(),
                                                 QColorDialog::DontUseNativeDialog);
    if (!chosen.isValid())
        return false;
    _nColor = RGB(static_cast<BYTE>(chosen.red()), static_cast<BYTE>(chosen.green()),
                  static_cast<BYTE>(chosen.blue()));
    return true;
}

StandardFontDialog::StandardFontDialog(Window* owner, const Font& initial) : _pOwner(owner), _oFont(initial)
{
}

void StandardFontDialog::SizeLimits(int minimum, int maximum)
{
    _nMin = minimum;
    _nMax = maximum;
}

bool StandardFontDialog::Show()
{
    Font f = _oFont;
    if (fontDriver()) {
        if (!fontDriver()(f))
            return false;
    } else {
        bool ok = false;
        QFont start = qtFontOf(_oFont);
        start.setPointSize(std::max(1, _oFont.PointSize() > 0 ? _oFont.PointSize() : 8));
        const QFont chosen = QFontDialog::getFont(&ok, start, childParentOf(_pOwner), QString(),
                                                  QFontDialog::DontUseNativeDialog);
        if (!ok)
            return false;
        f = Font(chosen.family().toStdString(), chosen.pointSize(), chosen.bold(), chosen.italic());
        f.lfUnderline = chosen.underline() ? 1 : 0;
        f.lfStrikeOut = chosen.strikeOut() ? 1 : 0;
    }
    if ((_nMin > 0 && f.PointSize() < _nMin) || (_nMax > 0 && f.PointSize() > _nMax))
        f = Font(
            f.lfFaceName,
            std::clamp(f.PointSize(), _nMin > 0 ? _nMin : f.PointSize(), _nMax > 0 ? _nMax : f.PointSize()),
            f.Bold(), f.Italic());
    _oFont = f;
    return true;
}

void SetColorDialogDriver(std::function<bool(COLORREF&)> driver)
{
    colorDriver() = std::move(driver);
}
void SetFontDialogDriver(std::function<bool(Font&)> driver)
{
    fontDriver() = std::move(driver);
}
