/*
 * Builds form windows from a named dialog layout. The FormWindow base loads the layout and stores
 * it in the window record; if loading fails, it keeps an empty layout that holds only the name.
 * DialogWindow and DataWindow each create and attach their widget first and only then call
 * BuildFromLayout, which sizes the widget, sets its font and caption, and creates one control per
 * recognised layout class. A modal DialogWindow::Show runs a nested QEventLoop that EndDialog,
 * Destroy and Close quit through _pLoop, and a process-wide driver, when set, is posted into that
 * loop. Controls are found by id through the record's map or by name with case ignored.
 */
#include "platform/gui/formWindow.h"
#include "platform/gui/window_qt.h"
#include "platform/sys/asciiCase.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace {

// A function-local static, so the driver exists on first use; it stays empty until
// SetModalDialogDriver stores one.
std::function<void(DialogWindow&)>& modalDriver()
{
    static std::function<void(DialogWindow&)> driver;
    return driver;
}

// Matches the layout class name exactly, case included, so "pushbutton" creates nothing. An
// unknown class returns null, and BuildFromLayout then skips that control.
std::unique_ptr<Control> makeControl(Window* owner, const LayoutControl& c)
{
    const std::string& k = c.className;
    if (k == "PushButton")
        return std::make_unique<PushButton>(owner, c.id);
    if (k == "FixedText")
        return std::make_unique<FixedText>(owner, c.id);
    if (k == "SingleLineEdit")
        return std::make_unique<SingleLineEdit>(owner, c.id);
    if (k == "MultiLineEdit")
        return std::make_unique<MultiLineEdit>(owner, c.id);
    if (k == "CheckBox")
        return std::make_unique<CheckBox>(owner, c.id);
    if (k == "RadioButton")
        return std::make_unique<RadioButton>(owner, c.id);
    if (k == "GroupBox")
        return std::make_unique<GroupBox>(owner, c.id);
    if (k == "HorizontalSlider")
        return std::make_unique<HorizontalSlider>(owner, c.id);
    if (k == "ListBox")
        return std::make_unique<ListBox>(owner, c.id);
    if (k == "FixedIcon")
        return std::make_unique<FixedIcon>(owner, c.id);
    if (k == "FixedBitmap")
        return std::make_unique<FixedBitmap>(owner, c.id);
    return nullptr;
}

} // namespace

FormWindow::FormWindow(Window* owner, const std::string& layoutName) : Window(owner)
{
    auto layout = std::make_shared<FormLayout>();
    // The load error stays in _cLayoutError, and the layout is reset to a default one that keeps
    // only the name, so Layout() always has a complete object to return.
    if (!FormLayout::Load(layoutName, *layout, _cLayoutError)) {
        *layout = FormLayout();
        layout->name = layoutName;
    }
    // Layout() dereferences this pointer, so it must be stored before anything reads the layout.
    Record()->layout = layout;
}

const FormLayout& FormWindow::Layout() const
{
    return *Record()->layout;
}

SIZE FormWindow::LayoutPixelSize() const
{
    const FormLayout& l = Layout();
    const RECT r = DialogUnitsToPixels(l, 0, 0, l.width, l.height);
    // Each side is clamped to at least one pixel, so a layout of width 0 and height 0 still gives
    // a 1x1 widget.
    return SIZE{std::max<LONG>(r.right, 1), std::max<LONG>(r.bottom, 1)};
}

void FormWindow::BuildFromLayout()
{
    QWidget* w = widgetOf(*this);
    const FormLayout& l = Layout();
    if (w != nullptr) {
        const SIZE s = LayoutPixelSize();
        w->resize(s.cx, s.cy);
        // Records the size the widget actually took after the resize.
        Record()->expectedSize = w->size();
        w->setFont(qtFontOf(::Font(l.fontFace, l.fontPoints)));
        if (!l.caption.empty())
            w->setWindowTitle(QString::fromStdString(l.caption));
    }
    // Controls are created in layout order, and each one is adopted so the window owns it.
    for (const LayoutControl& c : l.controls)
        if (std::unique_ptr<Control> control = makeControl(this, c))
            Adopt(std::move(control));
}

void FormWindow::Adopt(std::unique_ptr<Window> window)
{
    // A null window is ignored rather than stored.
    if (window)
        Record()->owned.push_back(std::move(window));
}

Control* FormWindow::ControlByID(int id) const
{
    const auto& map = Record()->controlsById;
    auto it = map.find(id);
    return it == map.end() ? nullptr : it->second;
}

Control* FormWindow::ControlByName(const std::string& name) const
{
    if (name.empty())
        return nullptr; // a control without a name is never found by name
    // Both sides are upper-cased in ASCII, so "okbutton" finds a control named "OKButton". The
    // first match in the map's iteration order wins.
    const std::string key = asciiUpper(name);
    for (const auto& [id, control] : Record()->controlsById)
        if (asciiUpper(control->NameSym()) == key)
            return control;
    return nullptr;
}

DialogWindow::DialogWindow(Window* owner, const std::string& layoutName, bool modal)
    : FormWindow(owner, layoutName), _lModal(modal)
{
    // The layout's window styles decide the caption buttons. A dialog without an owner is a
    // top-level window of its own: as a dialog type the window system would make it belong to a
    // hidden window of the program, and window managers that do not frame such windows would show
    // it without caption and close box.
    Qt::WindowFlags flags = owner == nullptr ? Qt::Window : Qt::Dialog;
    const FormLayout& l = Layout();
    if (l.HasStyle("caption") || l.HasStyle("sysmenu") || l.HasStyle("minimizebox") ||
        l.HasStyle("maximizebox")) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (l.HasStyle("sysmenu"))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (l.HasStyle("minimizebox"))
            flags |= Qt::WindowMinimizeButtonHint;
        if (l.HasStyle("maximizebox"))
            flags |= Qt::WindowMaximizeButtonHint;
    }
    // The widget is parented to whatever childParentOf returns for the owner and carries the
    // caption flags chosen above.
    auto* w = new WindowWidget(this, childParentOf(owner), flags);
    guiAttachWidget(*this, w, true);
    // ApplicationModal blocks input to the program's other windows while the dialog is shown.
    if (modal)
        w->setWindowModality(Qt::ApplicationModal);
    // Runs after guiAttachWidget, because BuildFromLayout sizes only a widget that widgetOf can
    // find.
    BuildFromLayout();
}

void DialogWindow::Show()
{
    if (!_lModal) {
        Window::Show();
        return;
    }
    QWidget* w = widgetOf(*this);
    // A second Show while the loop is already running returns at once instead of nesting another
    // loop.
    if (w == nullptr || _lRunning)
        return;
    _lRunning = true;
    // Reset so that a dialog ended by destruction, without an EndDialog result, reports 0.
    _nResult = 0;
    QEventLoop loop;
    _pLoop = &loop;
    // The guard becomes null if the widget is deleted during the loop, so the hide below is
    // skipped in that case.
    QPointer<QWidget> guard(w);
    w->show();
    if (modalDriver()) {
        // Posted with zero delay so the driver runs inside the loop after the show. The loop is
        // the timer's context, and _lRunning is checked again because the dialog may already have
        // ended.
        QTimer::singleShot(0, &loop, [this]() {
            if (_lRunning && modalDriver())
                modalDriver()(*this);
        });
    }
    // The loop ends with EndDialog, or when the dialog is destroyed.
    loop.exec();
    // Cleared because the loop is a local that goes away on return; EndDialog and Destroy test
    // this pointer.
    _pLoop = nullptr;
    _lRunning = false;
    if (!guard.isNull())
        guard->hide();
}

void DialogWindow::EndDialog(int result)
{
    // The result is stored first, so Result() reads it on both the modal and the modeless path.
    _nResult = result;
    if (!_lModal) {
        Destroy();
        return;
    }
    // Quitting makes loop.exec() in Show return; _pLoop is null when no loop runs.
    if (_pLoop != nullptr)
        static_cast<QEventLoop*>(_pLoop)->quit();
    _lRunning = false;
    if (QWidget* w = widgetOf(*this))
        w->hide();
}

void DialogWindow::Destroy()
{
    // Ends a running modal loop before the window is torn down, so Show returns.
    if (_pLoop != nullptr)
        static_cast<QEventLoop*>(_pLoop)->quit();
    _lRunning = false;
    FormWindow::Destroy();
}

void DialogWindow::Close(Event& event)
{
    // The base close runs first; a running modal dialog then ends with result 0.
    Window::Close(event);
    if (_lModal && _lRunning)
        EndDialog(0);
}

DataWindow::DataWindow(Window* owner, const std::string& layoutName) : FormWindow(owner, layoutName)
{
    // With no parent the form becomes a top-level window; otherwise it is a plain child widget
    // inside the owner.
    QWidget* parent = childParentOf(owner);
    auto* w = parent == nullptr ? new WindowWidget(this, nullptr, Qt::Window)
                                : new WindowWidget(this, parent, Qt::Widget);
    guiAttachWidget(*this, w, parent == nullptr);
    BuildFromLayout();
    if (parent != nullptr) {
        // Placed at the layout's position in the owner's canvas (top left, y down, dialog units).
        const RECT r = DialogUnitsToPixels(Layout(), Layout().x, Layout().y, 0, 0);
        const QRect client = owner->Record()->clientRect();
        w->move(client.x() + r.left, client.y() + r.top);
    }
}

// A control without a name is no field: an empty name finds nothing.
std::string DataWindow::FieldGet(const std::string& name) const
{
    const Control* control = ControlByName(name);
    return control != nullptr ? control->TextValue() : std::string();
}

std::string DataWindow::FieldPut(const std::string& name, const std::string& value)
{
    Control* control = ControlByName(name);
    if (control == nullptr)
        return {};
    // Returns the value given, not the one read back from the control.
    control->TextValue(value);
    return value;
}

void SetModalDialogDriver(std::function<void(DialogWindow&)> driver)
{
    modalDriver() = std::move(driver);
}

std::vector<int> MissingLayoutIds(const Window& form)
{
    // A copy that is sorted and stripped of repeats: {5, 3, 5} becomes {3, 5}.
    std::vector<int> ids = form.Record()->missingIds;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}
