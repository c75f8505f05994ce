// Menus, accelerators and the status bar of a window.
//
// A Menu is a menu bar or a popup: items (id and HyperLabel), separators and popups. Choosing an item
// (or pressing its accelerator) sends the window that shows the menu WM_COMMAND with the item id as
// wParam, lParam 0 and the item's HyperLabel name in Event::NameSym(); the window's base Dispatch
// runs the command of that name (MenuCommand). An item's text is its label's caption; a tab in the
// caption separates the key text shown at the right. Hovering an item hands its label's description
// to the window's StatusDescription. Accelerators of disabled items do nothing, as on the platform.
#pragma once

#include "platform/gui/window.h"

#include <memory>
#include <string>
#include <vector>

// One accelerator: the key (virtual-key code with FVIRTKEY), modifier flags, the command id.
struct ACCEL
{
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct HACCEL__;
using HACCEL = HACCEL__*;
// An accelerator table made of the entries; DestroyAcceleratorTable releases it.
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);

// The accelerators of a menu; the table belongs to whoever created it.
class Accelerator
{
  public:
    explicit Accelerator(HACCEL table = nullptr) : _hTable(table) {}
    virtual ~Accelerator() = default;
    HACCEL Handle() const { return _hTable; }

  private:
    HACCEL _hTable;
};

struct MenuData;

class Menu
{
  public:
    Menu();
    Menu(const Menu&) = delete;
    Menu& operator=(const Menu&) = delete;
    virtual ~Menu();

    // Appends a popup with a caption; the menu takes ownership of the popup.
    void AppendItem(std::unique_ptr<Menu> popup, const std::string& caption);
    // AppendItem(-1) appends a separator.
    void AppendItem(int separator);
    // Appends an item whose choice runs the owner's command named by the label.
    void AppendItem(int id, const HyperLabel& label);
    // Gives the item its label: caption as its text, description as its status-bar text.
    void RegisterItem(int id, const HyperLabel& label);
    // The same for the popup title at the 0-based position of the menu bar.
    void RegisterItem(int id, const HyperLabel& label, HMENU menuBar, int position);
    // The label registered for the id (in this menu or its popups); null when there is none.
    const HyperLabel* GetHyperLabel(int id) const;
    HMENU Handle() const;

    void CheckItem(int id);
    void UncheckItem(int id);
    void EnableItem(int id);
    void DisableItem(int id);
    bool IsChecked(int id) const;
    bool IsEnabled(int id) const;
    // The text an item shows (caption with its key text), for tests and descriptions.
    std::string ItemText(int id) const;
    // The popup whose list of open child windows the platform keeps (noted only).
    void SetAutoUpdate(int position) { _nAutoUpdate = position; }
    int AutoUpdate() const { return _nAutoUpdate; }

    void SetAccelerator(std::unique_ptr<Accelerator> accelerator);
    Accelerator* GetAccelerator() const { return _pAccelerator.get(); }

    // The window showing the menu (set by Window attachment), or null.
    Window* Owner() const;
    virtual void Destroy();

    MenuData* Data() const { return _pData.get(); }

  private:
    std::unique_ptr<MenuData> _pData;
    std::unique_ptr<Accelerator> _pAccelerator;
    int _nAutoUpdate = -1;
};

// Attaches a menu bar to a window (null: none). The window does not own the menu; the menu must
// outlive the attachment or be detached first.
void SetWindowMenu(Window& window, Menu* menu);
Menu* GetWindowMenu(const Window& window);

// The status bar of a window: a message area and further named items to its right.
//
// Messages come in kinds: 1 menu text, 2 control text, 3 permanent text, 4 error text. The base
// SetMessage stores the text as its kind's last text; a menu text, and any other text that is not
// blank, is also filed in the message list and shown unless a text of a higher kind is shown; a
// blank text of kinds 2 to 4 brings back the highest filed text from its kind down (none: the area
// is emptied). A subclass may add to SetMessage and read the state below. Texts of kinds 2 to 4 time
// out after TimeOut seconds (when TimeOut is 1 or more): the area then falls back to the highest
// filed text of a lower kind.
class StatusBar
{
  public:
    explicit StatusBar(Window* owner);
    StatusBar(const StatusBar&) = delete;
    StatusBar& operator=(const StatusBar&) = delete;
    virtual ~StatusBar();

    Window* Owner() const { return _pOwner; }
    virtual void SetMessage(const std::string& text, int kind = 1);
    // Sets the text of an item ("MessageArea" is the message area).
    void SetText(const std::string& text, const std::string& itemName = "MessageArea");
    std::string GetText(const std::string& itemName = "MessageArea") const;
    // Adds an item of the width in pixels to the right of the others.
    void AddItem(const std::string& itemName, int width);
    // Shows the time of day in an item of its own, updated every second.
    void DisplayTime(bool on);
    bool IsTimeDisplayed() const { return _lTime; }

    void MenuText(const std::string& text) { SetMessage(text, 1); }
    void ControlText(const std::string& text) { SetMessage(text, 2); }
    void PermanentText(const std::string& text) { SetMessage(text, 3); }
    void ErrorText(const std::string& text) { SetMessage(text, 4); }
    const std::string& MenuText() const { return _aLastText[1]; }
    const std::string& ControlText() const { return _aLastText[2]; }
    const std::string& PermanentText() const { return _aLastText[3]; }
    const std::string& ErrorText() const { return _aLastText[4]; }

    bool ErrorMessageBeep = true;
    int TimeOut = 0;

    void Destroy();

  protected:
    // State for SetMessage: last text of each kind (index 1 to 4), the message list (filed texts,
    // index 1 to 4), the kind shown (0: none), the time-out count and switch.
    std::string _aLastText[5];
    std::string _aMessages[5];
    bool _lMessageListReady = true;
    int _nCurrentKind = 0;
    int _nTimeOutCount = 0;
    bool _lTimeOutOn = false;

  private:
    friend struct StatusBarAccess;
    void Tick();
    Window* _pOwner;
    void* _pBar = nullptr; // the Qt status bar
    bool _lTime = false;
    std::uintptr_t _nTimer = 0;
};

void SetWindowStatusBar(Window& window, StatusBar* bar);
StatusBar* GetWindowStatusBar(const Window& window);
