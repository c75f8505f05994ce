// Controls of the gui layer: push buttons, texts, edits, check boxes, radio buttons, group boxes,
// sliders, list boxes, icons and bitmaps, and the platform font.
//
// A control is a child window of its owner. It is created either at a place of its own (origin in the
// owner's canvas, lower left, y up, and size, pixels) or from the owner's dialog layout by its control
// id (see formWindow.h), which gives its class, name, default caption, place and styles.
//
// Notifications reach the owner's Dispatch as the platform sends them: WM_COMMAND with the control's
// id in the low word of wParam, the notification code in the high word and the control's handle in
// lParam (a click, an edit change, an edit focus change, a list-box selection or double click); WM_HSCROLL for a
// slider; WM_NOTIFY with the control's id when the mouse enters the control (the tooltip's
// notification, also while the owner's tooltips are switched off; see EnableToolTips).
// The owner's base Dispatch turns them into ButtonClick, EditChange, EditFocusChange, ListBoxSelect and
// HorizontalSlide, with the control in Event::Control(). A button click runs the owner's command of
// the button's name (see CommandTable).
#pragma once

#include "platform/gui/window.h"

#include <functional>
#include <string>
#include <vector>


// Notification codes (high word of WM_COMMAND's wParam).
constexpr UINT BN_CLICKED = 0;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;

// The base of every control.
class Control : public Window
{
  public:
    // A control at a place of its own: origin in the owner's canvas (lower left, y up), pixels.
    Control(Window* owner, int id, POINT origin, SIZE size, const std::string& caption, const char* kind);
    // A control bound to the control of that id in the owner's layout. Without such a control in the
    // layout the control is created hidden and empty, and the owner notes the missing id.
    Control(Window* owner, int id, const char* kind);
    ~Control() override;

    int ControlID() const { return _nID; }
    std::string NameSym() const override;
    void NameSym(const std::string& name);
    const HyperLabel& GetHyperLabel() const { return _oHyperLabel; }
    // The label's name becomes the control's name; its description the tooltip and status-bar text.
    void SetHyperLabel(const HyperLabel& label);

    virtual std::string TextValue() const;
    virtual void TextValue(const std::string& text);
    // The caption of a button, text or group box is the text it shows; an edit's caption is its
    // label's caption (its text is TextValue).
    std::string Caption() const override;
    void Caption(const std::string& text) override;

    void TextColor(COLORREF color);
    void BackgroundColor(COLORREF color);
    // The control's tooltip text (shown while the owner's tooltips are on; see EnableToolTips).
    void ToolTip(const std::string& text);
    const std::string& ToolTip() const { return _cToolTip; }

    // Owner-drawn: the control shows its own surface image, which the program draws into through the
    // control's window DC; an expose (Expose) asks for it when the control is shown, resized or
    // repainted. Every control's Dispatch sees its mouse buttons, keys, focus, size, move, enable,
    // text and font changes as the platform's messages (WM_LBUTTONDOWN, WM_KEYDOWN, WM_SETFOCUS,
    // WM_SIZE, WM_MOVE, WM_ENABLE, WM_SETTEXT, WM_SETFONT, ...); the control still works as usual.
    void SetOwnerDraw(bool on);
    bool IsOwnerDraw() const;

    // The style words of the control's layout entry (lower case).
    const std::vector<std::string>& Styles() const { return _aStyles; }
    bool HasStyle(const std::string& style) const;

    LRESULT Dispatch(Event& event) override;

    // Platform layer: the kind of the control ("PushButton", ...).
    const char* Kind() const { return _pKind; }

  protected:
    // Creates the widget of the control; called once by the constructors of the concrete classes.
    void Create(void* widget);
    void ApplyStyles();
    // Called by the concrete classes: a notification to the owner.
    void Notify(UINT code);

  private:
    friend struct ControlAccess;
    int _nID = 0;
    const char* _pKind = "";
    std::string _cName;
    HyperLabel _oHyperLabel;
    std::string _cToolTip;
    std::vector<std::string> _aStyles;
    POINT _oInitOrigin{};
    SIZE _oInitSize{};
    std::string _cInitCaption;
    bool _lFromLayout = false;
    bool _lPlaced = false;
};

class PushButton : public Control
{
  public:
    PushButton(Window* owner, int id, POINT origin, SIZE size, const std::string& caption);
    PushButton(Window* owner, int id);
    // Shows a picture file (BMP, PNG, ICO, ...) centred instead of the caption; FALSE when it cannot
    // be read.
    bool SetImageFile(const std::string& path);
    // The same from the bytes of a picture file held in memory.
    bool SetImageData(const std::string& bytes);
    // Clicks the button as the user would.
    void Click();

  private:
    bool setImage(const std::string& pathOrData, bool fromData);
};

// Static-control style bits a fixed text understands: the text centred vertically in its box; the
// owner-drawn type (the layer draws every fixed text itself, so it changes nothing); the left-aligned
// type that breaks no line itself (for a text whose lines its owner has laid out already).
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
constexpr DWORD SS_OWNERDRAW = 0x0D;
constexpr DWORD SS_CENTERIMAGE = 0x200;

class FixedText : public Control
{
  public:
    FixedText(Window* owner, int id, POINT origin, SIZE size, const std::string& caption);
    FixedText(Window* owner, int id);

  protected:
    void StyleChanged() override;
};

class SingleLineEdit : public Control
{
  public:
    SingleLineEdit(Window* owner, int id, POINT origin, SIZE size, const std::string& text = {});
    SingleLineEdit(Window* owner, int id);
    void ReadOnly(bool on);
    bool IsReadOnly() const;
    // At most this many characters can be typed (0: no limit).
    void TextLimit(int characters);
    // Only the digits 0 to 9 can be typed.
    void DigitsOnly(bool on);
    // The caret position in characters from the start of the text.
    int CaretPosition() const;
    void CaretPosition(int position);
};

class MultiLineEdit : public Control
{
  public:
    MultiLineEdit(Window* owner, int id, POINT origin, SIZE size, const std::string& text = {});
    MultiLineEdit(Window* owner, int id);
    std::string TextValue() const override;
    // Line breaks CR LF, LF or CR are all shown as line breaks; the text reads back with CR LF.
    void TextValue(const std::string& text) override;
    void ReadOnly(bool on);
    int LineCount() const;
    std::string GetLine(int lineNumber) const; // 1-based
};

class CheckBox : public Control
{
  public:
    CheckBox(Window* owner, int id, POINT origin, SIZE size, const std::string& caption);
    CheckBox(Window* owner, int id);
    bool Checked() const;
    // Sets the state by sending the box BM_SETCHECK (so that Dispatch overrides see it).
    void Checked(bool on);
    LRESULT Dispatch(Event& event) override;
};

class RadioButton : public Control
{
  public:
    RadioButton(Window* owner, int id, POINT origin, SIZE size, const std::string& caption);
    RadioButton(Window* owner, int id);
    bool Pressed() const;
    void Pressed(bool on);
    LRESULT Dispatch(Event& event) override;
};

// A group frame with a caption; radio buttons inside it are not affected.
class GroupBox : public Control
{
  public:
    GroupBox(Window* owner, int id, POINT origin, SIZE size, const std::string& caption);
    GroupBox(Window* owner, int id);
};

// A set of radio buttons of which one is pressed; the value is the pressed button's control id
// (0: none).
class RadioButtonGroup
{
  public:
    void Add(RadioButton* button);
    int Value() const;
    void Value(int controlId);
    const std::vector<RadioButton*>& Buttons() const { return _aButtons; }

  private:
    std::vector<RadioButton*> _aButtons; // owned by their window
};

// Slider notifications: WM_HSCROLL to the owner with the scroll code in the low word of wParam (for
// TB_THUMBTRACK and TB_THUMBPOSITION the thumb position in the high word) and the slider's handle in
// lParam. Every scroll action ends with TB_ENDTRACK: after each key or wheel step, after the mouse
// is released from a drag of the thumb (TB_THUMBTRACK for each step of the drag, TB_THUMBPOSITION at
// the release) or from a click into the channel (TB_PAGEUP / TB_PAGEDOWN).
constexpr UINT TB_LINEUP = 0;
constexpr UINT TB_LINEDOWN = 1;
constexpr UINT TB_PAGEUP = 2;
constexpr UINT TB_PAGEDOWN = 3;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr UINT TB_THUMBTRACK = 5;
constexpr UINT TB_TOP = 6;
constexpr UINT TB_BOTTOM = 7;
constexpr UINT TB_ENDTRACK = 8;

class HorizontalSlider : public Control
{
  public:
    HorizontalSlider(Window* owner, int id, POINT origin, SIZE size);
    HorizontalSlider(Window* owner, int id);
    void Range(int minimum, int maximum);
    int ThumbPosition() const; // set by the program: no notification
    void ThumbPosition(int position);
    // The block (page) size: the step of a click into the channel and of Page Up / Page Down.
    int BlockSize() const;
    void BlockSize(int size);
    // Tick marks below the channel: one at every value of the range (automatic), or at the
    // positions given one by one. ClearTicks removes all of them.
    void AutoTicks(bool on);
    void ClearTicks();
    void SetTick(int position);
    std::vector<int> Ticks() const; // ascending
};

class ListBox : public Control
{
  public:
    ListBox(Window* owner, int id, POINT origin, SIZE size);
    ListBox(Window* owner, int id);
    int AddItem(const std::string& text); // returns the new item's number, 1-based
    void DeleteAll();
    int ItemCount() const;
    std::string GetItem(int itemNumber) const; // 1-based
    int CurrentItemNo() const;                 // 0: none
    void CurrentItemNo(int itemNumber);
    std::string CurrentItem() const;
    std::string TextValue() const override { return CurrentItem(); }
};

// A control that shows an icon or a bitmap picture.
class FixedIcon : public Control
{
  public:
    FixedIcon(Window* owner, int id, POINT origin, SIZE size);
    FixedIcon(Window* owner, int id);
    bool SetImageFile(const std::string& path);
    // The picture from the bytes of a picture file held in memory.
    bool SetImageData(const std::string& bytes);
};

class FixedBitmap : public Control
{
  public:
    FixedBitmap(Window* owner, int id, POINT origin, SIZE size);
    FixedBitmap(Window* owner, int id);
    bool SetImageFile(const std::string& path);
};

// Switches the tooltips of all controls of the window on or off. While on, a control shows its own
// tooltip text, else its HyperLabel's description.
void EnableToolTips(Window& window, bool on);
bool ToolTipsEnabled(const Window& window);

// A hook that sees every message a control's Dispatch receives before the control handles it (for
// check boxes and radio buttons also BM_SETCHECK, before the new state is applied): the class
// library adds its behaviour of all platform controls here. Null: none.
void SetControlMessageHook(std::function<void(Control& control, const Event& message)> hook);

// The mouse position on the screen (Windows screen coordinates, y down) and the window there.
BOOL GetCursorPos(POINT* point);
HWND WindowFromPoint(POINT point);
