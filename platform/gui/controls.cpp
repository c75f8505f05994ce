#include "platform/gui/controls.h"
#include "platform/gui/window_qt.h"
#include "platform/sys/asciiCase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <cctype>

namespace {

// QColor takes the red, green and blue parts of the COLORREF; the alpha is left at QColor's
// default, which is opaque.
QColor qtColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The platform's message for a widget event of a control (WM_NULL: none).
UINT messageOf(QEvent* e, WPARAM& wParam)
{
    // Any event that does not set wParam reports 0.
    wParam = 0;
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        const auto* m = static_cast<QMouseEvent*>(e);
        wParam = MK_LBUTTON;
        // The middle button and other buttons map to WM_NULL and dispatch nothing.
        return m->button() == Qt::LeftButton ? WM_LBUTTONDOWN
                                             : (m->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_NULL);
    }
    case QEvent::MouseButtonRelease: {
        const auto* m = static_cast<QMouseEvent*>(e);
        return m->button() == Qt::LeftButton ? WM_LBUTTONUP
                                             : (m->button() == Qt::RightButton ? WM_RBUTTONUP : WM_NULL);
    }
    case QEvent::KeyPress:
        // Keys carry only the virtual-key code from virtualKeyOfQt; no repeat count or scan data
        // is passed on.
        wParam = virtualKeyOfQt(static_cast<QKeyEvent*>(e)->key());
        return WM_KEYDOWN;
    case QEvent::KeyRelease:
        wParam = virtualKeyOfQt(static_cast<QKeyEvent*>(e)->key());
        return WM_KEYUP;
    case QEvent::FocusIn:
        return WM_SETFOCUS;
    case QEvent::FocusOut:
        return WM_KILLFOCUS;
    case QEvent::Resize:
        return WM_SIZE;
    case QEvent::Move:
        return WM_MOVE;
    case QEvent::EnabledChange:
        return WM_ENABLE;
    default:
        return WM_NULL;
    }
}

// Carries the layer's per-control work that Qt's own control widgets do not do: queued messages and
// exposes, owner-drawn painting, the tooltip notification and the focus notifications of edits.
class ControlFilter : public QObject
{
  public:
    explicit ControlFilter(Control* control) : QObject(nullptr), _control(control) {}
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    Control* _control;
};

// Layer events that guiHandleLayerEvent handles (queued messages, exposes) are consumed here. Any
// other event is first mapped to a message and dispatched, unless the control is destroyed. The
// filter then does the owner-draw painting, the exposes and the tooltip notification.
bool ControlFilter::eventFilter(QObject* watched, QEvent* e)
{
    if (guiHandleLayerEvent(_control, e))
        return true;
    WindowRecord* r = _control->Record();
    auto* w = static_cast<QWidget*>(watched);
    WPARAM wParam = 0;
    const UINT message = messageOf(e, wParam);
    if (message != WM_NULL && !r->destroyed) {
        if (message == WM_ENABLE)
            wParam = w->isEnabled() ? 1 : 0;
        Event ev(message, wParam, 0);
        if (message == WM_SIZE)
            ev.size = SIZE{w->width(), w->height()};
        if (message == WM_SETFOCUS || message == WM_KILLFOCUS)
            ev.lGotFocus = message == WM_SETFOCUS;
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_RBUTTONDOWN ||
            message == WM_RBUTTONUP) {
            const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
            ev.point = POINT{p.x(), p.y()};
            // canvasPoint flips y so that 0 is the bottom row: in a widget 100 pixels high, a
            // click at y 10 gives canvas y 89.
            ev.canvasPoint = POINT{p.x(), w->height() - 1 - p.y()};
        }
        dispatchTo(_control, ev);
    }
    switch (e->type()) {
    case QEvent::Paint:
        // For owner-drawn controls, the stored ownSurface image is drawn at the origin and the
        // event is consumed, so Qt's own painting never runs. With no image yet, the control stays
        // blank.
        if (r->ownerDraw) {
            QPainter p(w);
            if (!r->ownSurface.isNull())
                p.drawImage(0, 0, r->ownSurface);
            return true;
        }
        break;
    case QEvent::Show:
    case QEvent::Resize:
        // A shown or resized owner-drawn control asks for a full expose (the empty rect) so its
        // surface gets painted again; hidden controls are skipped.
        if (r->ownerDraw && w->isVisible())
            r->queueExpose(QRect());
        break;
    case QEvent::Enter:
        // The tooltip's notification: it comes whether the owner's tooltips show the description or
        // not (the switch decides only what the tooltip shows).
        if (Window* owner = _control->Owner(); owner != nullptr) {
            // wParam carries the control id, and pControl points at the control; lParam stays 0.
            Event ev(WM_NOTIFY, static_cast<WPARAM>(_control->ControlID()), 0);
            ev.pControl = _control;
            dispatchTo(owner, ev);
        }
        break;
    default:
        break;
    }
    // Apart from consumed layer events and owner-draw paints, Qt still handles every event.
    return false;
}

} // namespace

// Gives this file's helpers and lambdas one path to Control::Notify.
struct ControlAccess
{
    static void notify(Control& c, UINT code) { c.Notify(code); }
};

// ---------------------------------------------------------------------------------------------
// Font

Font::Font(const std::string& faceName, int pointSize, bool bold, bool italic) : _nPointSize(pointSize)
{
    lfFaceName = faceName;
    // Points become pixels at 96 per inch, rounded to the nearest pixel and stored negative as a
    // character height. For example, 9 points gives (864 + 36) / 72 = 12, so lfHeight is -12.
    lfHeight = -((pointSize * 96 + 36) / 72);
    lfWeight = bold ? 700 : 400;
    lfItalic = italic ? 1 : 0;
}

// A negative height is a character height and is used as is. A positive height is a cell height
// cut to four fifths, so 20 gives 16. Zero falls back to 11 pixels.
int Font::PixelSize() const
{
    if (lfHeight < 0)
        return -lfHeight;
    if (lfHeight > 0)
        return std::max(1, static_cast<int>(lfHeight) * 4 / 5); // a cell height holds some leading
    return 11;
}

QFont qtFontOf(const Font& font)
{
    // The face name passes through SubstituteFontFace before Qt sees it.
    QFont f(QString::fromStdString(SubstituteFontFace(font.lfFaceName)));
    f.setPixelSize(font.PixelSize());
    // Weights fall into three steps: 600 and up is bold, 1 to 349 is light, and anything else, 0
    // included, is normal.
    f.setWeight(font.lfWeight >= 600
                    ? QFont::Bold
                    : (font.lfWeight > 0 && font.lfWeight < 350 ? QFont::Light : QFont::Normal));
    f.setItalic(font.lfItalic != 0);
    f.setUnderline(font.lfUnderline != 0);
    f.setStrikeOut(font.lfStrikeOut != 0);
    return f;
}

// ---------------------------------------------------------------------------------------------
// Control

Control::Control(Window* owner, int id, POINT origin, SIZE size, const std::string& caption, const char* kind)
    : Window(owner), _nID(id), _pKind(kind), _oInitOrigin(origin), _oInitSize(size), _cInitCaption(caption)
{
    // The caption is also kept as the hyper label caption, which is what Caption() returns for
    // edits.
    _oHyperLabel.Caption = caption;
}

// Looks the id up in the owner's layout. On a miss, the id is added to the owner's missingIds and
// _lPlaced stays false, so Create hides the widget.
Control::Control(Window* owner, int id, const char* kind)
    : Window(owner), _nID(id), _pKind(kind), _lFromLayout(true)
{
    WindowRecord* ownerRecord = owner != nullptr ? owner->Record() : nullptr;
    const LayoutControl* entry =
        (ownerRecord != nullptr && ownerRecord->layout) ? ownerRecord->layout->Find(id) : nullptr;
    if (entry == nullptr) {
        if (ownerRecord != nullptr)
            ownerRecord->missingIds.push_back(id);
        return;
    }
    _cName = entry->name;
    _oHyperLabel.NameSym = entry->name;
    _oHyperLabel.Caption = entry->caption;
    _cInitCaption = entry->caption;
    _aStyles = entry->styles;
    // Dialog units become a pixel rectangle through the layout's metrics, and the origin and size
    // are taken from that rectangle.
    const RECT px =
        DialogUnitsToPixels(*ownerRecord->layout, entry->x, entry->y, entry->width, entry->height);
    _oInitOrigin = POINT{px.left, px.top}; // top-left, client coordinates
    _oInitSize = SIZE{px.right - px.left, px.bottom - px.top};
    _lPlaced = true;
}

// The owner's id entry is erased only while it still points at this control, since a later control
// with the same id may have taken the entry.
Control::~Control()
{
    if (Window* owner = Owner()) {
        WindowRecord* r = owner->Record();
        auto it = r->controlsById.find(_nID);
        if (it != r->controlsById.end() && it->second == this)
            r->controlsById.erase(it);
    }
}

// The control registered under this id before Create runs is remembered as the one being replaced,
// because the registration further down overwrites that entry.
void Control::Create(void* widgetPtr)
{
    auto* widget = static_cast<QWidget*>(widgetPtr);
    Window* owner = Owner();
    QWidget* parent = childParentOf(owner);
    WindowRecord* ownerRecord = owner != nullptr ? owner->Record() : nullptr;
    Control* replaced = nullptr;
    if (ownerRecord != nullptr) {
        auto it = ownerRecord->controlsById.find(_nID);
        if (it != ownerRecord->controlsById.end())
            replaced = it->second;
    }
    widget->setParent(parent);
    guiAttachWidget(*this, widget, false);
    // The filter is parented to the widget, so Qt deletes it with the widget; it is also listed in
    // the record's helpers.
    auto* filter = new ControlFilter(this);
    filter->setParent(widget); // lives as long as the widget
    widget->installEventFilter(filter);
    Record()->helpers.emplace_back(filter);

    if (_lFromLayout) {
        // Layout controls without an entry stay hidden. Placed ones are offset by the owner's
        // client rectangle, so a layout origin of (10,20) with the client area at (0,30) lands at
        // (10,50).
        if (!_lPlaced) {
            widget->hide();
        } else {
            const QRect client = ownerRecord != nullptr ? ownerRecord->clientRect() : QRect();
            widget->setGeometry(client.x() + _oInitOrigin.x, client.y() + _oInitOrigin.y, _oInitSize.cx,
                                _oInitSize.cy);
        }
    } else {
        // Explicit controls clamp negative sizes to 0 and are placed through Origin.
        widget->resize(std::max<LONG>(0, _oInitSize.cx), std::max<LONG>(0, _oInitSize.cy));
        Origin(_oInitOrigin);
    }
    // Only placed layout controls take the layout's font; explicit controls keep the widget's
    // default font.
    if (ownerRecord != nullptr && ownerRecord->layout && _lFromLayout && _lPlaced) {
        ChangeFont(Font(ownerRecord->layout->fontFace, ownerRecord->layout->fontPoints));
    }
    // The caption is set after the geometry and font, and then the styles are applied, so a
    // "hidden" style acts on a widget that is already set up.
    TextValue(_cInitCaption);
    ApplyStyles();
    // A control bound to an id takes the place of the one the form made for it (same stacking and
    // tab position).
    if (replaced != nullptr && replaced != this) {
        if (QWidget* old = widgetOf(*replaced)) {
            widget->stackUnder(old);
            QWidget::setTabOrder(old, widget);
            widget->setVisible(!old->isHidden() && _lPlaced);
        }
        for (auto it = ownerRecord->owned.begin(); it != ownerRecord->owned.end(); ++it) {
            if (it->get() == replaced) {
                ownerRecord->owned.erase(it); // deletes the form's stand-in
                break;
            }
        }
    }
    if (ownerRecord != nullptr)
        ownerRecord->controlsById[_nID] = this;
    // The widget is shown only when the parent is visible, the control is not styled hidden, and
    // it is either explicit or placed.
    if (parent != nullptr && parent->isVisible() && !HasStyle("hidden") && (!_lFromLayout || _lPlaced))
        widget->show();
}

// ApplyStyles only disables and hides, and never enables or shows. The tabstop style and both edit
// kinds get strong focus. Other widgets keep NoFocus if they had it, and otherwise get click
// focus.
void Control::ApplyStyles()
{
    QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return;
    if (HasStyle("disabled"))
        w->setEnabled(false);
    if (HasStyle("hidden"))
        w->hide();
    w->setFocusPolicy(HasStyle("tabstop") || std::string(_pKind) == "SingleLineEdit" ||
                              std::string(_pKind) == "MultiLineEdit"
                          ? Qt::StrongFocus
                          : (w->focusPolicy() == Qt::NoFocus ? Qt::NoFocus : Qt::ClickFocus));
}

bool Control::HasStyle(const std::string& style) const
{
    // The asked-for style is lowercased before the search, so a stored style matches only if it is
    // lower case itself.
    const std::string s = asciiLower(style);
    return std::find(_aStyles.begin(), _aStyles.end(), s) != _aStyles.end();
}

std::string Control::NameSym() const
{
    // The hyper label's name wins; _cName is used only when that name is empty.
    return _oHyperLabel.NameSym.empty() ? _cName : _oHyperLabel.NameSym;
}

void Control::NameSym(const std::string& name)
{
    _cName = name;
    _oHyperLabel.NameSym = name;
}

void Control::SetHyperLabel(const HyperLabel& label)
{
    _oHyperLabel = label;
    if (!label.NameSym.empty())
        _cName = label.NameSym;
    // The tooltip is applied again because the description it falls back on may have changed with
    // the label.
    ToolTip(_cToolTip);
}

namespace {
bool isEdit(const char* kind)
{
    return std::string(kind) == "SingleLineEdit" || std::string(kind) == "MultiLineEdit";
}
} // namespace

std::string Control::Caption() const
{
    // For edits, the caption is the stored label text, kept apart from the content. For any other
    // kind, it is the widget's text.
    return isEdit(_pKind) ? _oHyperLabel.Caption : TextValue();
}

void Control::Caption(const std::string& text)
{
    _oHyperLabel.Caption = text;
    // Setting an edit's caption leaves its content as it was.
    if (!isEdit(_pKind))
        TextValue(text);
}

// The text is read by widget type: button text, label text, line-edit text or group-box title, and
// otherwise the window title.
std::string Control::TextValue() const
{
    const QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return {};
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text().toStdString();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text().toStdString();
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text().toStdString();
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title().toStdString();
    return w->windowTitle().toStdString();
}

void Control::TextValue(const std::string& text)
{
    QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return;
    const QString t = QString::fromStdString(text);
    // The WM_SETTEXT event points into text's buffer, which stays valid through the dispatch
    // below.
    Event setText(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w)) {
        // A label that shows a picture keeps it, and its text is not changed.
        if (l->pixmap().isNull())
            l->setText(t);
    } else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else
        w->setWindowTitle(t);
    // The message goes out only after the widget already holds the new text.
    if (!Record()->destroyed)
        dispatchTo(this, setText);
}

void Control::TextColor(COLORREF color)
{
    if (QWidget* w = widgetOf(*this)) {
        QPalette pal = w->palette();
        // All three text roles are set, so the colour reaches labels, buttons and edits alike.
        pal.setColor(QPalette::WindowText, qtColor(color));
        pal.setColor(QPalette::ButtonText, qtColor(color));
        pal.setColor(QPalette::Text, qtColor(color));
        w->setPalette(pal);
    }
}

void Control::BackgroundColor(COLORREF color)
{
    if (QWidget* w = widgetOf(*this)) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, qtColor(color));
        pal.setColor(QPalette::Base, qtColor(color));
        pal.setColor(QPalette::Button, qtColor(color));
        w->setPalette(pal);
        // With auto-fill on, ControlFillsBackground reports true from now on.
        w->setAutoFillBackground(true);
    }
}

void Control::ToolTip(const std::string& text)
{
    _cToolTip = text;
    QWidget* w = widgetOf(*this);
    if (w == nullptr)
        return;
    // Tooltips show only when the owner has them switched on, and set text wins over the hyper
    // label's description. With tooltips off, the widget's tooltip is cleared but _cToolTip is
    // kept, so EnableToolTips can bring it back.
    const bool on = Owner() != nullptr && Owner()->Record()->toolTips;
    const std::string shown = !_cToolTip.empty() ? _cToolTip : _oHyperLabel.Description;
    w->setToolTip(on ? QString::fromStdString(shown) : QString());
}

void Control::SetOwnerDraw(bool on)
{
    WindowRecord* r = Record();
    r->ownerDraw = on;
    if (QWidget* w = widgetOf(*this)) {
        // Turning owner-draw on for a visible control queues a full expose. Turning it off just
        // repaints, and Qt's own painting returns.
        if (on && w->isVisible())
            r->queueExpose(QRect());
        w->update();
    }
}

bool Control::IsOwnerDraw() const
{
    return Record()->ownerDraw;
}

namespace {
std::function<void(Control&, const Event&)>& controlMessageHook()
{
    // The hook lives in a function-local static, made on first use.
    static std::function<void(Control&, const Event&)> hook;
    return hook;
}
void runControlMessageHook(Control& control, const Event& e)
{
    if (controlMessageHook())
        controlMessageHook()(control, e);
}
} // namespace

void SetControlMessageHook(std::function<void(Control& control, const Event& message)> hook)
{
    // This replaces any earlier hook; an empty function turns the hook off.
    controlMessageHook() = std::move(hook);
}

LRESULT Control::Dispatch(Event& e)
{
    // The hook sees each message before it is handled. BM_CLICK is handled here by clicking the Qt
    // button, and it never reaches Window::Dispatch; a widget that is not a button ignores it.
    runControlMessageHook(*this, e);
    if (e.uMsg == BM_CLICK) {
        if (auto* b = qobject_cast<QAbstractButton*>(widgetOf(*this)))
            b->click();
        return 0;
    }
    return Window::Dispatch(e);
}

void Control::Notify(UINT code)
{
    Window* owner = Owner();
    // Nothing is sent without an owner, or before the control has a handle.
    if (owner == nullptr || Handle() == nullptr)
        return;
    // The notification code goes in the high word and the id's low 16 bits in the low word, so
    // code 1 with id 1001 gives 0x103E9. lParam carries the control's handle.
    Event ev(WM_COMMAND, (static_cast<WPARAM>(code) << 16) | static_cast<WPARAM>(_nID & 0xFFFF),
             reinterpret_cast<LPARAM>(Handle()));
    ev.pControl = this;
    dispatchTo(owner, ev);
}

// ---------------------------------------------------------------------------------------------
// Concrete controls

namespace {

// Check boxes and radio buttons change their state by clicks through BM_SETCHECK sent to the control
// itself, so the control's Dispatch sees every change, as the platform's automatic buttons do.
class PlatformCheckBox : public QCheckBox
{
  public:
    explicit PlatformCheckBox(Control* c) : _c(c) {}

  protected:
    void nextCheckState() override
    {
        // Qt calls this on a click to toggle the box. Instead, the opposite state is sent as
        // BM_SETCHECK, and CheckBox::Dispatch makes the change.
        SendMessage(_c->Handle(), BM_SETCHECK, isChecked() ? BST_UNCHECKED : BST_CHECKED, 0);
    }

  private:
    Control* _c;
};

class PlatformRadioButton : public QRadioButton
{
  public:
    // Qt's auto-exclusivity is switched off, and nextCheckState keeps the buttons exclusive
    // through messages instead.
    explicit PlatformRadioButton(Control* c) : _c(c) { setAutoExclusive(false); }

  protected:
    void nextCheckState() override
    {
        // A click presses this button and releases the pressed buttons beside it.
        if (QWidget* parent = parentWidget()) {
            // Only direct siblings under the same parent are released, and only those that are
            // checked and belong to a layer window.
            for (QWidget* sibling : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                auto* other = qobject_cast<QRadioButton*>(sibling);
                if (other != nullptr && other != this && other->isChecked() &&
                    windowFromWidget(other) != nullptr)
                    SendMessage(hwndFromWidget(other), BM_SETCHECK, BST_UNCHECKED, 0);
            }
        }
        // Clicking a button that is already checked leaves it checked and sends nothing.
        if (!isChecked())
            SendMessage(_c->Handle(), BM_SETCHECK, BST_CHECKED, 0);
    }

  private:
    Control* _c;
};

void connectClick(Control* c, QAbstractButton* b)
{
    // Qt emits clicked after nextCheckState, so the owner's BN_CLICKED sees the new check state.
    QObject::connect(b, &QAbstractButton::clicked, [c]() { ControlAccess::notify(*c, BN_CLICKED); });
}

// A picture from a file, or (fromData) from the bytes of a picture file held in memory.
bool loadPicture(const std::string& pathOrData, QPixmap& pixmap, bool fromData = false)
{
    QImage image;
    // Qt detects the picture's format from the file or the bytes. On failure the pixmap is left
    // untouched.
    const bool ok = fromData ? image.loadFromData(reinterpret_cast<const uchar*>(pathOrData.data()),
                                                  static_cast<int>(pathOrData.size()))
                             : image.load(QString::fromStdString(pathOrData));
    if (!ok)
        return false;
    // A ratio of 1 makes the pixmap's size equal its pixel size.
    image.setDevicePixelRatio(1.0);
    pixmap = QPixmap::fromImage(image);
    return true;
}

} // namespace

PushButton::PushButton(Window* owner, int id, POINT origin, SIZE size, const std::string& caption)
    : Control(owner, id, origin, size, caption, "PushButton")
{
    auto* b = new QPushButton;
    Create(b);
    connectClick(this, b);
}

PushButton::PushButton(Window* owner, int id) : Control(owner, id, "PushButton")
{
    auto* b = new QPushButton;
    Create(b);
    // The "default" style makes this the dialog's default button. Only the layout form reads
    // styles here.
    b->setDefault(HasStyle("default"));
    connectClick(this, b);
}

bool PushButton::SetImageFile(const std::string& path) { return setImage(path, false); }
bool PushButton::SetImageData(const std::string& bytes) { return setImage(bytes, true); }

// On success, the picture replaces the text and the icon is sized to the picture. A failed load,
// or a widget that is not a push button, returns false and leaves the button as it was.
bool PushButton::setImage(const std::string& pathOrData, bool fromData)
{
    auto* b = qobject_cast<QPushButton*>(widgetOf(*this));
    QPixmap pixmap;
    if (b == nullptr || !loadPicture(pathOrData, pixmap, fromData))
        return false;
    b->setIcon(QIcon(pixmap));
    b->setIconSize(pixmap.size());
    b->setText(QString());
    return true;
}

void PushButton::Click()
{
    // click() emits clicked, so the owner gets BN_CLICKED just as for a user click.
    if (auto* b = qobject_cast<QPushButton*>(widgetOf(*this)))
        b->click();
}

namespace {
void setupLabel(Control* c, QLabel* l)
{
    // Labels align to the top by default. Right wins over center, and left is used otherwise.
    Qt::Alignment a = Qt::AlignTop;
    if (c->HasStyle("right"))
        a |= Qt::AlignRight;
    else if (c->HasStyle("center"))
        a |= Qt::AlignHCenter;
    else
        a |= Qt::AlignLeft;
    // The vcenter style or SS_CENTERIMAGE swaps top alignment for vertical centring.
    if (c->HasStyle("vcenter") || (c->GetStyle() & SS_CENTERIMAGE) != 0)
        a = (a & ~Qt::AlignTop) | Qt::AlignVCenter;
    l->setAlignment(a);
    // Word wrap is off for the "simple" style and for the SS_LEFTNOWORDWRAP type.
    l->setWordWrap(!c->HasStyle("simple") && (c->GetStyle() & SS_TYPEMASK) != SS_LEFTNOWORDWRAP);
    // Plain text format shows captions literally, even when they look like markup.
    l->setTextFormat(Qt::PlainText);
}
} // namespace

FixedText::FixedText(Window* owner, int id, POINT origin, SIZE size, const std::string& caption)
    : Control(owner, id, origin, size, caption, "FixedText")
{
    auto* l = new QLabel;
    Create(l);
    setupLabel(this, l);
}

FixedText::FixedText(Window* owner, int id) : Control(owner, id, "FixedText")
{
    auto* l = new QLabel;
    Create(l);
    setupLabel(this, l);
}

void FixedText::StyleChanged()
{
    // Running setupLabel again makes the alignment and wrapping follow the new style bits.
    if (auto* l = qobject_cast<QLabel*>(widgetOf(*this)))
        setupLabel(this, l);
}

namespace {
void setupLineEdit(Control* c, QLineEdit* e)
{
    // Center wins over right.
    if (c->HasStyle("center"))
        e->setAlignment(Qt::AlignCenter);
    else if (c->HasStyle("right"))
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    e->setReadOnly(c->HasStyle("readonly"));
    if (c->HasStyle("number"))
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    QObject::connect(e, &QLineEdit::textChanged, [c]() { ControlAccess::notify(*c, EN_CHANGE); });
}

// Edits tell their owner when they gain or lose the focus.
class EditFocusFilter;
void installFocusFilter(Control* c, QWidget* e);
class EditFocusFilter : public QObject
{
  public:
    // The filter is parented to the edit, so it goes with it. It ignores events once the control
    // is destroyed, and never consumes one.
    explicit EditFocusFilter(Control* c, QObject* parent) : QObject(parent), _c(c) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (_c->Record()->destroyed)
            return false;
        if (e->type() == QEvent::FocusIn)
            ControlAccess::notify(*_c, EN_SETFOCUS);
        else if (e->type() == QEvent::FocusOut)
            ControlAccess::notify(*_c, EN_KILLFOCUS);
        return false;
    }

  private:
    Control* _c;
};

void installFocusFilter(Control* c, QWidget* e)
{
    auto* filter = new EditFocusFilter(c, e);
    e->installEventFilter(filter);
    c->Record()->helpers.emplace_back(filter);
}
} // namespace

SingleLineEdit::SingleLineEdit(Window* owner, int id, POINT origin, SIZE size, const std::string& text)
    : Control(owner, id, origin, size, text, "SingleLineEdit")
{
    auto* e = new QLineEdit;
    Create(e);
    // setupLineEdit runs after Create, so the initial text set there sends no EN_CHANGE. Later
    // TextValue calls do send it, because textChanged also fires on programmatic changes.
    setupLineEdit(this, e);
    installFocusFilter(this, e);
}

SingleLineEdit::SingleLineEdit(Window* owner, int id) : Control(owner, id, "SingleLineEdit")
{
    auto* e = new QLineEdit;
    Create(e);
    setupLineEdit(this, e);
    installFocusFilter(this, e);
}

void SingleLineEdit::ReadOnly(bool on)
{
    if (auto* e = qobject_cast<QLineEdit*>(widgetOf(*this)))
        e->setReadOnly(on);
}

bool SingleLineEdit::IsReadOnly() const
{
    const auto* e = qobject_cast<const QLineEdit*>(widgetOf(*this));
    return e != nullptr && e->isReadOnly();
}

void SingleLineEdit::TextLimit(int characters)
{
    if (auto* e = qobject_cast<QLineEdit*>(widgetOf(*this)))
        e->setMaxLength(characters > 0 ? characters : 32767);
}

int SingleLineEdit::CaretPosition() const
{
    const auto* e = qobject_cast<const QLineEdit*>(widgetOf(*this));
    return e != nullptr ? e->cursorPosition() : 0;
}

void SingleLineEdit::CaretPosition(int position)
{
    if (auto* e = qobject_cast<QLineEdit*>(widgetOf(*this)))
        e->setCursorPosition(position);
}

void SingleLineEdit::DigitsOnly(bool on)
{
    if (auto* e = qobject_cast<QLineEdit*>(widgetOf(*this)))
        e->setValidator(on ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e)
                           : nullptr);
}

namespace {
void setupPlainEdit(Control* c, QPlainTextEdit* e)
{
    e->setReadOnly(c->HasStyle("readonly"));
    e->setLineWrapMode(c->HasStyle("hscroll") || c->HasStyle("autohscroll") ? QPlainTextEdit::NoWrap
                                                                            : QPlainTextEdit::WidgetWidth);
    QObject::connect(e, &QPlainTextEdit::textChanged, [c]() { ControlAccess::notify(*c, EN_CHANGE); });
}
} // namespace

MultiLineEdit::MultiLineEdit(Window* owner, int id, POINT origin, SIZE size, const std::string& text)
    : Control(owner, id, origin, size, text, "MultiLineEdit")
{
    auto* e = new QPlainTextEdit;
    Create(e);
    // The qualified call puts the text into the QPlainTextEdit with line endings converted.
    // setupPlainEdit comes after it, so this initial text sends no EN_CHANGE.
    MultiLineEdit::TextValue(text);
    setupPlainEdit(this, e);
    installFocusFilter(this, e);
}

MultiLineEdit::MultiLineEdit(Window* owner, int id) : Control(owner, id, "MultiLineEdit")
{
    auto* e = new QPlainTextEdit;
    Create(e);
    // The layout form takes its content from the hyper label caption, which the layout entry set.
    MultiLineEdit::TextValue(GetHyperLabel().Caption);
    setupPlainEdit(this, e);
    installFocusFilter(this, e);
}

std::string MultiLineEdit::TextValue() const
{
    const auto* e = qobject_cast<const QPlainTextEdit*>(widgetOf(*this));
    if (e == nullptr)
        return {};
    QString t = e->toPlainText();
    // Lines come back joined by CRLF, so "a\nb" reads as "a\r\nb".
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t.toStdString();
}

void MultiLineEdit::TextValue(const std::string& text)
{
    auto* e = qobject_cast<QPlainTextEdit*>(widgetOf(*this));
    if (e == nullptr)
        return;
    QString t = QString::fromStdString(text);
    // CRLF is replaced first and lone CR second, so "a\r\nb\rc" becomes the three lines a, b and c
    // with no blank line between them.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    e->setPlainText(t);
}

void MultiLineEdit::ReadOnly(bool on)
{
    if (auto* e = qobject_cast<QPlainTextEdit*>(widgetOf(*this)))
        e->setReadOnly(on);
}

int MultiLineEdit::LineCount() const
{
    const auto* e = qobject_cast<const QPlainTextEdit*>(widgetOf(*this));
    // This counts text blocks, so an empty edit has 1 line.
    return e == nullptr ? 0 : e->document()->blockCount();
}

std::string MultiLineEdit::GetLine(int lineNumber) const
{
    const auto* e = qobject_cast<const QPlainTextEdit*>(widgetOf(*this));
    // Lines are numbered from 1, and a number out of range gives an empty string.
    if (e == nullptr || lineNumber < 1 || lineNumber > e->document()->blockCount())
        return {};
    return e->document()->findBlockByNumber(lineNumber - 1).text().toStdString();
}

namespace {

// BM_SETCHECK and BM_GETCHECK of check boxes and radio buttons; false for any other message.
bool checkMessage(Control& control, Event& e, LRESULT& result)
{
    auto* b = qobject_cast<QAbstractButton*>(widgetOf(control));
    if (e.uMsg == BM_SETCHECK && b != nullptr) {
        // BM_SETCHECK runs the hook itself, because returning true skips Control::Dispatch, where
        // the hook normally runs. Only BST_CHECKED checks the button; any other value unchecks it.
        // setChecked does not emit clicked, so no BN_CLICKED follows.
        runControlMessageHook(control, e);
        b->setChecked(e.wParam == BST_CHECKED);
        result = 0;
        return true;
    }
    // BM_GETCHECK answers BST_UNCHECKED even when there is no button widget.
    if (e.uMsg == BM_GETCHECK) {
        result = (b != nullptr && b->isChecked()) ? BST_CHECKED : BST_UNCHECKED;
        return true;
    }
    return false;
}

} // namespace

CheckBox::CheckBox(Window* owner, int id, POINT origin, SIZE size, const std::string& caption)
    : Control(owner, id, origin, size, caption, "CheckBox")
{
    auto* b = new PlatformCheckBox(this);
    Create(b);
    connectClick(this, b);
}

CheckBox::CheckBox(Window* owner, int id) : Control(owner, id, "CheckBox")
{
    auto* b = new PlatformCheckBox(this);
    Create(b);
    connectClick(this, b);
}

bool CheckBox::Checked() const
{
    const auto* b = qobject_cast<const QCheckBox*>(widgetOf(*this));
    return b != nullptr && b->isChecked();
}

void CheckBox::Checked(bool on)
{
    // Going through SendMessage lets Dispatch and the hook see the change, as they do for a click.
    SendMessage(Handle(), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

LRESULT CheckBox::Dispatch(Event& e)
{
    LRESULT result = 0;
    return checkMessage(*this, e, result) ? result : Control::Dispatch(e);
}

RadioButton::RadioButton(Window* owner, int id, POINT origin, SIZE size, const std::string& caption)
    : Control(owner, id, origin, size, caption, "RadioButton")
{
    auto* b = new PlatformRadioButton(this);
    Create(b);
    connectClick(this, b);
}

RadioButton::RadioButton(Window* owner, int id) : Control(owner, id, "RadioButton")
{
    auto* b = new PlatformRadioButton(this);
    Create(b);
    connectClick(this, b);
}

bool RadioButton::Pressed() const
{
    const auto* b = qobject_cast<const QRadioButton*>(widgetOf(*this));
    return b != nullptr && b->isChecked();
}

void RadioButton::Pressed(bool on)
{
    SendMessage(Handle(), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

LRESULT RadioButton::Dispatch(Event& e)
{
    LRESULT result = 0;
    return checkMessage(*this, e, result) ? result : Control::Dispatch(e);
}

GroupBox::GroupBox(Window* owner, int id, POINT origin, SIZE size, const std::string& caption)
    : Control(owner, id, origin, size, caption, "GroupBox")
{
    auto* g = new QGroupBox;
    Create(g);
    // Mouse events pass through the group box to the controls beneath it, and the box never takes
    // the focus.
    g->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    g->setFocusPolicy(Qt::NoFocus);
}

GroupBox::GroupBox(Window* owner, int id) : Control(owner, id, "GroupBox")
{
    auto* g = new QGroupBox;
    Create(g);
    g->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    g->setFocusPolicy(Qt::NoFocus);
}

void RadioButtonGroup::Add(RadioButton* button)
{
    // Null buttons are ignored; duplicates are not checked for.
    if (button != nullptr)
        _aButtons.push_back(button);
}

int RadioButtonGroup::Value() const
{
    // Returns the id of the first pressed button in the order they were added, or 0 if none is
    // pressed.
    for (const RadioButton* b : _aButtons)
        if (b->Pressed())
            return b->ControlID();
    return 0;
}

void RadioButtonGroup::Value(int controlId)
{
    // The matching button is pressed and all others released, each through BM_SETCHECK; an unknown
    // id releases every button.
    for (RadioButton* b : _aButtons)
        b->Pressed(b->ControlID() == controlId);
}

namespace {

// The slider's widget. It tells its owner of each scroll action as the platform's trackbar does:
// WM_HSCROLL with the action's code (TB_LINEUP ... TB_THUMBTRACK, the position in the high word for
// the two thumb codes), and TB_ENDTRACK once the action is over: after each key or wheel step, when
// the mouse is released after a drag or a click into the channel. It draws its own tick marks.
class SliderWidget : public QSlider
{
  public:
    explicit SliderWidget(Control* control) : _control(control)
    {
        setOrientation(Qt::Horizontal);
        setTickPosition(QSlider::NoTicks);
        // Actions are queued because Qt emits actionTriggered before the action changes the value.
        // flush sends them later, with the value the actions left.
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { _pending.push_back(action); });
    }
    // The explicit tick positions, kept sorted and free of duplicates by SetTick.
    std::vector<int> ticks;
    // When set, a mark is drawn at every integer in the range.
    bool autoTicks = false;

  protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // As the platform's trackbar: Up and Page Up towards the minimum, Down and Page Down towards
        // the maximum (Qt takes "up" the other way).
        switch (e->key()) {
        case Qt::Key_Up:
            triggerAction(SliderSingleStepSub);
            break;
        case Qt::Key_Down:
            triggerAction(SliderSingleStepAdd);
            break;
        case Qt::Key_PageUp:
            triggerAction(SliderPageStepSub);
            break;
        case Qt::Key_PageDown:
            triggerAction(SliderPageStepAdd);
            break;
        default:
            QSlider::keyPressEvent(e);
            break;
        }
        // A key that caused an action ends with TB_ENDTRACK after its codes; keys that caused no
        // action send nothing.
        if (flush())
            notify(TB_ENDTRACK);
    }
    void wheelEvent(QWheelEvent* e) override
    {
        // A wheel turn moves by lines, up or down by its direction.
        const int before = value();
        QSlider::wheelEvent(e);
        if (_pending.empty())
            return;
        _pending.clear();
        // The queued actions are dropped and a single line code is sent by direction; an unchanged
        // value counts as TB_LINEDOWN.
        notify(value() >= before ? TB_LINEDOWN : TB_LINEUP);
        notify(TB_ENDTRACK);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        QSlider::mousePressEvent(e);
        // Remembers whether the press stepped in the channel or grabbed the thumb, so the release
        // sends TB_ENDTRACK.
        _mouseAction = flush() || isSliderDown();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        QSlider::mouseMoveEvent(e);
        flush();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // This is read before the base release clears the slider-down state.
        const bool dragged = isSliderDown();
        QSlider::mouseReleaseEvent(e);
        const bool stepped = flush();
        if (dragged)
            notify(TB_THUMBPOSITION);
        if (_mouseAction || dragged || stepped)
            notify(TB_ENDTRACK);
        _mouseAction = false;
    }
    void timerEvent(QTimerEvent* e) override
    {
        QSlider::timerEvent(e); // the repeated steps while the mouse is held in the channel
        flush();
    }
    void paintEvent(QPaintEvent* e) override
    {
        QSlider::paintEvent(e);
        std::vector<int> marks = ticks;
        if (autoTicks)
            for (int v = minimum(); v <= maximum(); ++v)
                marks.push_back(v);
        if (marks.empty())
            return;
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        // Values map into span, the groove width minus the handle width, offset by half a handle.
        // With a range of 0 to 10, the groove at 0 and 110 wide, and a 10-pixel handle: span is
        // 100, and value 5 gives x = 0 + 5 + 50 = 55.
        const int span = std::max(1, groove.width() - handle.width());
        // Marks begin two pixels below the groove and are four pixels long, kept inside the
        // widget's height.
        const int top = std::min(height() - 1, groove.bottom() + 2);
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        for (int v : marks) {
            if (v < minimum() || v > maximum())
                continue;
            const int x = groove.left() + handle.width() / 2 +
                          QStyle::sliderPositionFromValue(minimum(), maximum(), v, span, option.upsideDown);
            p.drawLine(x, top, x, std::min(height() - 1, top + 3));
        }
    }

  private:
    static UINT codeOf(int action)
    {
        switch (action) {
        case SliderSingleStepSub:
            return TB_LINEUP;
        case SliderSingleStepAdd:
            return TB_LINEDOWN;
        case SliderPageStepSub:
            return TB_PAGEUP;
        case SliderPageStepAdd:
            return TB_PAGEDOWN;
        case SliderToMinimum:
            return TB_TOP;
        case SliderToMaximum:
            return TB_BOTTOM;
        default:
            // SliderMove and any other action report as TB_THUMBTRACK.
            return TB_THUMBTRACK;
        }
    }
    // Sends the actions done since the last call, with the value they left; TRUE when there was one.
    bool flush()
    {
        if (_pending.empty())
            return false;
        std::vector<int> actions;
        // Swapping first means actions queued by a handler during the sends wait for the next
        // flush.
        actions.swap(_pending);
        for (int a : actions)
            notify(codeOf(a));
        return true;
    }
    void notify(UINT code)
    {
        Window* owner = _control->Owner();
        if (owner == nullptr || _control->Record()->destroyed)
            return;
        WPARAM wParam = code;
        if (code == TB_THUMBTRACK || code == TB_THUMBPOSITION)
            wParam |= static_cast<WPARAM>(value() & 0xFFFF) << 16;
        Event ev(WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(_control->Handle()));
        ev.pControl = _control;
        dispatchTo(owner, ev);
    }

    Control* _control;
    std::vector<int> _pending;
    bool _mouseAction = false;
};

SliderWidget* sliderOf(const Control& c) { return dynamic_cast<SliderWidget*>(widgetOf(c)); }

} // namespace

HorizontalSlider::HorizontalSlider(Window* owner, int id, POINT origin, SIZE size)
    : Control(owner, id, origin, size, {}, "HorizontalSlider")
{
    Create(new SliderWidget(this));
}

HorizontalSlider::HorizontalSlider(Window* owner, int id) : Control(owner, id, "HorizontalSlider")
{
    Create(new SliderWidget(this));
}

void HorizontalSlider::Range(int minimum, int maximum)
{
    if (auto* s = sliderOf(*this)) {
        // Signals are blocked while the range changes, so no handler runs for changes made by the
        // program.
        const QSignalBlocker block(s);
        s->setRange(minimum, maximum);
        s->update();
    }
}

int HorizontalSlider::ThumbPosition() const
{
    const auto* s = sliderOf(*this);
    return s == nullptr ? 0 : s->value();
}

void HorizontalSlider::ThumbPosition(int position)
{
    if (auto* s = sliderOf(*this)) {
        const QSignalBlocker block(s);
        s->setValue(position);
    }
}

int HorizontalSlider::BlockSize() const
{
    const auto* s = sliderOf(*this);
    return s == nullptr ? 0 : s->pageStep();
}

void HorizontalSlider::BlockSize(int size)
{
    // Sets how far Page keys and clicks in the channel move the thumb.
    if (auto* s = sliderOf(*this))
        s->setPageStep(size);
}

void HorizontalSlider::AutoTicks(bool on)
{
    if (auto* s = sliderOf(*this)) {
        s->autoTicks = on;
        s->update();
    }
}

void HorizontalSlider::ClearTicks()
{
    if (auto* s = sliderOf(*this)) {
        s->autoTicks = false;
        s->ticks.clear();
        s->update();
    }
}

void HorizontalSlider::SetTick(int position)
{
    auto* s = sliderOf(*this);
    // Duplicates are ignored, and the list stays sorted. AutoTicks overrides it for display but
    // keeps it.
    if (s == nullptr || std::find(s->ticks.begin(), s->ticks.end(), position) != s->ticks.end())
        return;
    s->ticks.push_back(position);
    std::sort(s->ticks.begin(), s->ticks.end());
    s->update();
}

std::vector<int> HorizontalSlider::Ticks() const
{
    const auto* s = sliderOf(*this);
    if (s == nullptr)
        return {};
    // With auto ticks, every value in the range comes back and the explicit list is ignored: a
    // range of 2 to 5 gives 2, 3, 4, 5.
    if (!s->autoTicks)
        return s->ticks;
    std::vector<int> all;
    for (int v = s->minimum(); v <= s->maximum(); ++v)
        all.push_back(v);
    return all;
}

namespace {
void setupList(Control* c, QListWidget* l)
{
    // "keepvscroll": the vertical scroll bar stays even when there is nothing to scroll.
    if (c->HasStyle("vscroll") && c->HasStyle("keepvscroll"))
        l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // AddItem, DeleteAll and CurrentItemNo block signals, so only selections by the user send
    // LBN_SELCHANGE.
    QObject::connect(l, &QListWidget::currentRowChanged, [c]() { ControlAccess::notify(*c, LBN_SELCHANGE); });
    QObject::connect(l, &QListWidget::itemDoubleClicked, [c]() { ControlAccess::notify(*c, LBN_DBLCLK); });
}
} // namespace

ListBox::ListBox(Window* owner, int id, POINT origin, SIZE size)
    : Control(owner, id, origin, size, {}, "ListBox")
{
    auto* l = new QListWidget;
    Create(l);
    setupList(this, l);
}

ListBox::ListBox(Window* owner, int id) : Control(owner, id, "ListBox")
{
    auto* l = new QListWidget;
    Create(l);
    setupList(this, l);
}

int ListBox::AddItem(const std::string& text)
{
    auto* l = qobject_cast<QListWidget*>(widgetOf(*this));
    if (l == nullptr)
        return 0;
    const QSignalBlocker block(l);
    l->addItem(QString::fromStdString(text));
    // addItem appends, so the new count is the 1-based number of the added item.
    return l->count();
}

void ListBox::DeleteAll()
{
    if (auto* l = qobject_cast<QListWidget*>(widgetOf(*this))) {
        const QSignalBlocker block(l);
        l->clear();
    }
}

int ListBox::ItemCount() const
{
    const auto* l = qobject_cast<const QListWidget*>(widgetOf(*this));
    return l == nullptr ? 0 : l->count();
}

std::string ListBox::GetItem(int itemNumber) const
{
    const auto* l = qobject_cast<const QListWidget*>(widgetOf(*this));
    if (l == nullptr || itemNumber < 1 || itemNumber > l->count())
        return {};
    return l->item(itemNumber - 1)->text().toStdString();
}

int ListBox::CurrentItemNo() const
{
    const auto* l = qobject_cast<const QListWidget*>(widgetOf(*this));
    // Items are numbered from 1; with no current item, row -1 gives 0.
    return l == nullptr ? 0 : l->currentRow() + 1;
}

void ListBox::CurrentItemNo(int itemNumber)
{
    if (auto* l = qobject_cast<QListWidget*>(widgetOf(*this))) {
        const QSignalBlocker block(l);
        // A number out of range clears the current row.
        l->setCurrentRow(itemNumber >= 1 && itemNumber <= l->count() ? itemNumber - 1 : -1);
    }
}

std::string ListBox::CurrentItem() const
{
    // With no current item, this returns an empty string.
    return GetItem(CurrentItemNo());
}

namespace {
bool setLabelPicture(QWidget* w, const std::string& pathOrData, bool fromData = false)
{
    auto* l = qobject_cast<QLabel*>(w);
    QPixmap pixmap;
    if (l == nullptr || !loadPicture(pathOrData, pixmap, fromData))
        return false;
    // A label that shows a pixmap is skipped by TextValue, so later caption changes keep the
    // picture.
    l->setPixmap(pixmap);
    l->setAlignment(Qt::AlignCenter);
    return true;
}
} // namespace

FixedIcon::FixedIcon(Window* owner, int id, POINT origin, SIZE size)
    : Control(owner, id, origin, size, {}, "FixedIcon")
{
    Create(new QLabel);
}

FixedIcon::FixedIcon(Window* owner, int id) : Control(owner, id, "FixedIcon")
{
    Create(new QLabel);
}

bool FixedIcon::SetImageFile(const std::string& path)
{
    return setLabelPicture(widgetOf(*this), path);
}

bool FixedIcon::SetImageData(const std::string& bytes)
{
    return setLabelPicture(widgetOf(*this), bytes, true);
}

FixedBitmap::FixedBitmap(Window* owner, int id, POINT origin, SIZE size)
    : Control(owner, id, origin, size, {}, "FixedBitmap")
{
    Create(new QLabel);
}

FixedBitmap::FixedBitmap(Window* owner, int id) : Control(owner, id, "FixedBitmap")
{
    Create(new QLabel);
}

bool FixedBitmap::SetImageFile(const std::string& path)
{
    return setLabelPicture(widgetOf(*this), path);
}

// ---------------------------------------------------------------------------------------------
// Tooltips and the mouse

void EnableToolTips(Window& window, bool on)
{
    window.Record()->toolTips = on;
    QWidget* w = widgetOf(window);
    if (w == nullptr)
        return;
    // Only direct child widgets that belong to a Control have their tooltip applied again.
    for (QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (auto* c = dynamic_cast<Control*>(windowFromWidget(child)))
            c->ToolTip(c->ToolTip());
    }
}

bool ToolTipsEnabled(const Window& window)
{
    return window.Record()->toolTips;
}

BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr)
        return FALSE;
    // QCursor::pos gives screen coordinates.
    const QPoint p = QCursor::pos();
    *point = POINT{p.x(), p.y()};
    return TRUE;
}

HWND WindowFromPoint(POINT point)
{
    QWidget* w = QApplication::widgetAt(QPoint(point.x, point.y));
    // Walks up from the widget at the point to the first one that belongs to a layer window, so a
    // point over an inner Qt widget of a control yields the control's handle.
    for (; w != nullptr; w = w->parentWidget())
        if (windowFromWidget(w) != nullptr)
            return hwndFromWidget(w);
    return nullptr;
}
