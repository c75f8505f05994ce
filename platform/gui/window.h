// Windows of the gui layer: the window record every program window and control derives from, the
// top-level and child application windows, window messages (send and post), window timers and the
// handle functions of the window manager, spelled as the platform spells them.
//
// Coordinates. Positions given to and read from window objects follow the platform's convention:
// a window's Origin is its lower-left corner in its owner's canvas (the screen for a window without
// owner), with y growing upward; Size is the outer size (frame included for top-level windows);
// CanvasArea is the client area, the part the window draws on. Rectangles handed to the handle
// functions (InvalidateRect, RedrawWindow, Event::ExposedArea) are Windows client coordinates from
// the top left, y downward, half-open.
//
// Messages. Every message a window receives passes through Dispatch: window messages sent with
// SendMessage (handled before the call returns), posted with PostMessage (handled later, in the order
// posted), timer ticks (WM_TIMER, wParam = timer id) and the window system's events (size, move,
// paint requests, close requests, mouse, keyboard focus, activation). The base Dispatch hands the
// known messages to the event methods (Expose, Resize, Move, QueryClose, Close, MouseMove, ...); a
// subclass that overrides Dispatch calls the base and returns its result.
#pragma once

#include "platform/sys/wintypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Window messages and codes the program uses (values as on Windows).
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_SETFONT = 0x0030;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_HELP = 0x0053;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
// Key code of WM_KEYDOWN (Event::KeyCode) for the Escape key.
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_SIZING = 0x0214;
constexpr UINT WM_EXITSIZEMOVE = 0x0232;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_CLICK = 0x00F5;

constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// Scroll codes of WM_HSCROLL / WM_VSCROLL (low word of wParam). Left and up share their codes.
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_LEFT = 6;
constexpr UINT SB_RIGHT = 7;
constexpr UINT SB_ENDSCROLL = 8;

// WM_NOTIFY code (lParam) of a tab control whose selection changed (TabSelect).
constexpr LPARAM TCN_SELCHANGE = -551;

// WM_SIZE kinds (wParam).
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;

constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;

// Mouse key state bits of mouse messages (wParam).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// GetWindow relations.
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;

// RedrawWindow flags (only the invalidation matters on this platform).
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_FRAME = 0x0400;

class Window;

// A platform font: the values it was created from (kept for the logical-font record) and the face
// the layer really uses (see SubstituteFontFace in formLayout.h).
class Font
{
  public:
    Font() = default;
    // A font of the face at a size in points (at the screen's 96 dots per inch).
    Font(const std::string& faceName, int pointSize, bool bold = false, bool italic = false);

    // Creation values, as the platform's logical font keeps them. Height: negative = character
    // height in pixels (em size), positive = cell height; 0 = the default size.
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 400; // 400 normal, 700 bold
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 1; // default character set
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    std::string lfFaceName;

    int PointSize() const { return _nPointSize; }
    bool Bold() const { return lfWeight >= 600; }
    bool Italic() const { return lfItalic != 0; }
    // Pixel size of the characters (the em size).
    int PixelSize() const;

  private:
    int _nPointSize = 0;
};

// One window message with the data the window system adds to it. Which fields are meaningful
// depends on the message (see each accessor).
class Event
{
  public:
    Event() = default;
    Event(UINT message, WPARAM wParam, LPARAM lParam) : uMsg(message), wParam(wParam), lParam(lParam) {}

    UINT uMsg = WM_NULL;
    WPARAM wParam = 0;
    LPARAM lParam = 0;

    UINT Message() const { return uMsg; }

    // WM_PAINT: the area to show again, client coordinates (y down, half-open).
    RECT ExposedArea() const { return rcArea; }
    // WM_SIZE: the new client size; WM_MOVE: the new origin (platform coordinates, lower left, y up).
    SIZE Size() const { return size; }
    POINT Origin() const { return point; }
    // Mouse messages: the position in client coordinates (y down) and in canvas coordinates
    // (lower left, y up), and the keys and buttons held (MK_ bits).
    POINT Position() const { return point; }
    POINT CanvasPosition() const { return canvasPoint; }
    WPARAM KeyState() const { return wParam; }
    // Control notifications (button click, edit change, slider move, list-box selection): the control.
    Window* Control() const { return pControl; }
    // WM_SETFOCUS / WM_KILLFOCUS of a control (EditFocusChange): TRUE when the focus was gained.
    bool GotFocus() const { return lGotFocus; }
    // WM_COMMAND from a menu or an accelerator: the item id.
    UINT ItemID() const { return static_cast<UINT>(wParam & 0xFFFF); }
    // WM_KEYDOWN: the key code (Windows virtual-key code for the keys the program names).
    UINT KeyCode() const { return static_cast<UINT>(wParam); }
    // WM_COMMAND from a menu item: the name of the command the item runs (its HyperLabel's name).
    const std::string& NameSym() const { return cNameSym; }
    // WM_HSCROLL / WM_VSCROLL: the scroll code (SB_), the thumb position the action leads to, and
    // whether the event comes from the window's own scroll bar (no control in lParam).
    UINT ScrollType() const { return static_cast<UINT>(wParam & 0xFFFF); }
    int ScrollPosition() const { return nScrollPos; }
    bool IsWindowScroll() const { return lParam == 0 && pControl == nullptr; }

    RECT rcArea{};
    SIZE size{};
    POINT point{};
    POINT canvasPoint{};
    Window* pControl = nullptr;
    bool lGotFocus = false;
    std::string cNameSym;
    int nScrollPos = 0;
};

// A named command target: the caption, status-bar description and help context of a button or menu
// item; its name is the name of the owner's command that the button or item runs.
struct HyperLabel
{
    std::string NameSym;
    std::string Caption;
    std::string Description;
    std::string HelpContext;
};

// The commands of a window that its buttons and menu items run by name. A window fills its table in
// its constructor; "does the window have the command" is a look-up in the table.
class CommandTable
{
  public:
    void Add(const std::string& name, std::function<void()> handler);
    bool Has(const std::string& name) const;
    // Runs the command of that name; FALSE when there is none.
    bool Call(const std::string& name) const;
    std::vector<std::string> Names() const;

  private:
    struct Entry
    {
        std::string name; // upper case
        std::function<void()> handler;
    };
    std::vector<Entry> _aEntries;
};

struct WindowRecord; // the layer's private part of every window

// The window record. Owns its window-system widget; the handle names that widget. A window object
// outlives its widget when the widget is destroyed first (Destroy, or an owner destroyed with its
// children): Handle() is then null and every operation is a no-op.
class Window
{
  public:
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    virtual ~Window();

    HWND Handle() const;
    Window* Owner() const { return _pOwner; }
    // The window's name (for controls: the name that binds it to its owner's command); empty here.
    virtual std::string NameSym() const { return {}; }
    bool IsValid() const { return Handle() != nullptr; }

    // The pre-handler of every message (see the file comment). Returns the message's result.
    virtual LRESULT Dispatch(Event& event);

    // Event methods the base Dispatch calls. The defaults do nothing (QueryClose allows closing).
    virtual void Expose(Event& event);
    virtual void Resize(Event& event);
    virtual void Move(Event& event);
    virtual bool QueryClose(Event& event);
    virtual void Close(Event& event);
    virtual void Activate(Event& event);
    virtual void Deactivate(Event& event);
    virtual void FocusChange(Event& event);
    virtual void MouseMove(Event& event);
    virtual void MouseButtonDown(Event& event);
    virtual void MouseButtonUp(Event& event);
    virtual void MouseButtonDoubleClick(Event& event);
    virtual void KeyDown(Event& event);
    // A help request (WM_HELP): F1 pressed in this window or one of its controls, when no shortcut
    // of the window takes F1 itself. The default passes the request on to the owner (the parent of a
    // control), as far as a window that handles it by overriding this method.
    virtual void HelpRequest(Event& event);
    // Notifications from the window's controls. ButtonClick runs the command named by the button's
    // HyperLabel (or its name) when the window has it; MenuCommand runs the command named by the
    // item's HyperLabel.
    virtual void ButtonClick(Event& event);
    virtual void EditChange(Event& event);
    virtual void EditFocusChange(Event& event);
    virtual void HorizontalSlide(Event& event);
    // The window's own scroll bars (see WindowScrollBar): WM_HSCROLL and WM_VSCROLL without a control.
    // The defaults do nothing (the bar has moved its thumb already).
    virtual void HorizontalScroll(Event& event);
    virtual void VerticalScroll(Event& event);
    // A tab control of the window has another tab selected (WM_NOTIFY, TCN_SELCHANGE; the control in
    // Event::Control()); the control has shown and placed the new page already. The default does
    // nothing.
    virtual void TabSelect(Event& event);
    virtual void ListBoxSelect(Event& event);
    virtual void MenuCommand(Event& event);
    // The description of the menu item under the mouse (empty: none), sent by the window's menus.
    // The default shows it as the menu text of the window's status bar; a window without a status
    // bar hands it to its owner.
    virtual void StatusDescription(const std::string& text);

    CommandTable& Commands() { return _oCommands; }
    const CommandTable& Commands() const { return _oCommands; }

    virtual void Show();
    void Hide();
    bool IsVisible() const;
    virtual void Enable();
    virtual void Disable();
    bool IsEnabled() const;
    void Minimize();
    void Restore();
    bool IsIconic() const;
    // Maximised: a window of its own on the screen, or a child window inside an MDI frame.
    bool IsZoomed() const;
    void Maximize();
    // Handles a pending expose of the window now and shows its surface at once.
    void Update();
    void ToTop();
    // The keyboard to this window; a control of the window that has it (or gets it when the window
    // becomes active) keeps it.
    void SetFocus();
    bool HasFocus() const;

    // The caption of a window; of a control, its text.
    virtual std::string Caption() const;
    virtual void Caption(const std::string& text);

    POINT Origin() const;
    void Origin(POINT point);
    SIZE Size() const;
    void Size(SIZE size);
    RECT CanvasArea() const; // {0, 0, client width, client height}
    // Sizes the window so that its client area has the given size; the lower-left corner stays. The
    // size holds once a window manager frames the window (the frame is added around it), whereas an
    // outer size asked for before the frame is known is taken as outer size again when it arrives.
    void CanvasSize(SIZE size);
    RECT WindowArea() const; // {0, 0, outer width, outer height}

    // A full expose of the window (Expose with the whole client area, from the event loop).
    void Repaint();
    // Asks the window to close as its caption close box would: QueryClose, then Close and Destroy.
    // Returns TRUE when the window closed.
    bool EndWindow();
    // Destroys the widget (and its child widgets) at once; the object stays.
    virtual void Destroy();

    // While refused, close requests from the caption and EndWindow are ignored and the window cannot
    // be minimised (the close and minimise boxes of a busy window).
    void EnableCloseBox(bool enable);
    bool IsCloseBoxEnabled() const;
    // The system menu of the caption, with its close box (the same switch as EnableCloseBox).
    void EnableSystemMenu(bool enable) { EnableCloseBox(enable); }
    void EnableMinBox(bool enable);
    void EnableMaxBox(bool enable);

    // Deletes the window object itself once its widget has been destroyed (windows that nobody owns:
    // tool windows that close themselves).
    void SetDeleteOnDestroy(bool on) { _lDeleteOnDestroy = on; }

    // Pixel size of a text in the window's font: its width, and the height one line of it takes in
    // the window's text controls (their lines stand that far apart), so that a box as tall as its
    // lines times this height shows each of them whole.
    SIZE SizeText(const std::string& text) const;
    // The window's font (its controls made later take it too); the window is sent WM_SETFONT.
    void ChangeFont(const Font& font);
    const Font& CurrentFont() const { return _oFont; }
    // Window style bits as the program keeps them (WS_ and control styles); kept, and interpreted only
    // where a control says so (a fixed text centres its text vertically with SS_CENTERIMAGE).
    void SetStyle(DWORD bits, bool on = true)
    {
        _nStyle = on ? (_nStyle | bits) : (_nStyle & ~bits);
        StyleChanged();
    }
    void SetExStyle(DWORD bits, bool on = true) { _nExStyle = on ? (_nExStyle | bits) : (_nExStyle & ~bits); }
    DWORD GetStyle() const { return _nStyle; }
    DWORD GetExStyle() const { return _nExStyle; }

    // The colour new parts of the surface get, and the whole surface at once unless fillNow is false
    // (a window that is painting its surface changes the colour without wiping what it drew).
    void Background(COLORREF color, bool fillNow = true);
    // The window's icon from a picture file; FALSE when it cannot be read.
    bool SetIconFile(const std::string& path);
    // The same from the bytes of a picture file held in memory.
    bool SetIconData(const std::string& bytes);
    // The mouse pointer over the window: a standard one (IDC_ values) or a picture file with its hot
    // spot. FALSE when the file cannot be read.
    void SetPointer(int standardPointer);
    bool SetPointerFile(const std::string& path, int hotX, int hotY);
    // The window's shape (window region), client coordinates: a rectangle, an ellipse in the box, or a
    // rectangle with rounded corners of the given ellipse size; ShapeNone gives the full window.
    enum ShapeKind { ShapeNone, ShapeRectangle, ShapeEllipse, ShapeRoundRect };
    void SetShape(ShapeKind kind, RECT box = {}, int cornerWidth = 0, int cornerHeight = 0);

    WindowRecord* Record() const { return _pRecord.get(); }

  protected:
    // The style bits changed (SetStyle).
    virtual void StyleChanged() {}
    // Creates the window record without a widget: subclasses create their widget and then call
    // Attach (platform layer only).
    explicit Window(Window* owner);

  private:
    friend struct WindowRecord;
    friend void guiAttachWidget(Window& window, void* widget, bool topLevel);
    Window* _pOwner = nullptr;
    std::unique_ptr<WindowRecord> _pRecord;
    CommandTable _oCommands;
    bool _lDeleteOnDestroy = false;
    Font _oFont;
    DWORD _nStyle = 0;
    DWORD _nExStyle = 0;
};

// Switches a window's mouse pointer to the busy pointer while the scope lives, then puts back the
// pointer the window had (its own or none). A null window does nothing.
class BusyPointerScope
{
  public:
    explicit BusyPointerScope(Window* window);
    ~BusyPointerScope();
    BusyPointerScope(const BusyPointerScope&) = delete;
    BusyPointerScope& operator=(const BusyPointerScope&) = delete;

  private:
    struct Saved;
    std::unique_ptr<Saved> _pSaved;
};

// A top-level application window with a caption and frame. The owner (may be null) is remembered for
// the program; the window is placed on the screen.
class TopAppWindow : public Window
{
  public:
    explicit TopAppWindow(Window* owner = nullptr);
};

// One of a window's own scroll bars, at the right (vertical) or bottom (horizontal) edge of its client
// area, which it makes smaller while it is shown. Range 0 to 100, line step 1, page step 10. Each user
// action reaches the window as WM_HSCROLL / WM_VSCROLL with the scroll code and the position the
// action leads to (Event::ScrollPosition); the thumb has moved already.
class WindowScrollBar
{
  public:
    virtual ~WindowScrollBar() = default;
    virtual int ThumbPosition() const = 0;
    virtual void ThumbPosition(int position) = 0;
    virtual void Show() = 0;
    virtual bool IsVertical() const = 0;
};

// An application window that lives in its owner's canvas; without owner it is a window of its own on
// the screen, like a top-level window. Inside an MDI frame (ShellWindow) it is one of the frame's MDI
// child windows.
class ChildAppWindow : public Window
{
  public:
    explicit ChildAppWindow(Window* owner = nullptr, bool managed = true);
    ~ChildAppWindow() override;
    // Switches the window's own scroll bar on (returns it) or off (returns null).
    WindowScrollBar* EnableHorizontalScroll(bool enable);
    WindowScrollBar* EnableVerticalScroll(bool enable);

  private:
    std::unique_ptr<WindowScrollBar> _oHScroll;
    std::unique_ptr<WindowScrollBar> _oVScroll;
};

// Standard pointers.
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_HAND = 32649;

// Test seam: sees every message sent (posted = FALSE) or posted (TRUE) through SendMessage and
// PostMessage, before it is delivered. Null: none.
void SetMessageSpy(std::function<void(HWND hwnd, const Event& message, bool posted)> spy);

// Handles the window messages that are pending and returns (for long work that must keep the windows
// alive). GuiEventHook has the form of the geodetic library's event hook and does the same.
void ProcessPendingMessages();
void GuiEventHook(void* context);

// Deletes the windows that were destroyed and delete themselves (SetDeleteOnDestroy) but whose
// deletion still waits for the event loop, and the widgets that wait likewise: once the event loop
// has ended at quit it never gets to them. The application calls it when its event loop ends.
void DeleteDestroyedWindows();

// The window object of a handle; null when the handle names no window of the layer.
Window* GetObjectByHandle(HWND hwnd);

// Sends a message and returns the window's result after Dispatch has handled it.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues a message; Dispatch handles it later from the event loop, in the order posted. FALSE when
// the handle names no window.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Window timers. Each tick reaches the window's Dispatch as WM_TIMER with the timer id as wParam;
// with a callback the callback runs instead. Setting an existing id replaces its interval. A window
// timer ends with KillTimer or with its window. Returns the id (nonzero) or 0 on failure.
using TIMERPROC = void (*)(HWND, UINT, std::uintptr_t, DWORD);
std::uintptr_t SetTimer(HWND hwnd, std::uintptr_t id, UINT milliseconds, TIMERPROC callback);
BOOL KillTimer(HWND hwnd, std::uintptr_t id);

// Window relations: GW_CHILD gives the first child window (in creation order), GW_HWNDNEXT the next
// sibling, GW_OWNER the owner. Null when there is none.
HWND GetWindow(HWND hwnd, UINT relation);
HWND GetParent(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
// Marks an area (null: all) of the window to be shown again from its surface, and with RDW_ERASE
// (RedrawWindow) or bErase (InvalidateRect) also sends the window a full expose.
BOOL RedrawWindow(HWND hwnd, const RECT* area, HRGN region, UINT flags);
BOOL InvalidateRect(HWND hwnd, const RECT* area, BOOL erase);
