// MenuExtra: a window's menu bar built from one flat table of rows (popup titles, items,
// separators), with a fixed item id per row (24500 + row number, separators -1), an accelerator
// table for the rows that carry a key, caption sets per language with automatic hot-key letters, and
// each row's check mark and disabled state kept in the table so that a new caption set restores them.
// MenuExAcc hands the accelerator table to the menu; MenExtBr records the toolbar of rows that carry
// a picture.
#pragma once

#include "platform/gui/menu.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One row of a menu table (MENUEZEILE). Kinds: a separator (lSeparator), a popup title (nPopup set:
// its 0-based position in the menu bar), or an item of the popup whose title precedes it.
struct MenueZeile {
    std::string cKey;                    // 1: key symbol by which other code names the row
    bool lSeparator = false;             // 1: the row is a separator (-1)
    std::string cEvent;                  // 2: the owner's command of an item, the popup's name; "DUMMY" when empty
    std::optional<int> nPopup;           // 3: popup title marker
    bool lChecked = false;               // 4: check mark
    bool lDisabled = false;              // 5: disabled
    std::optional<int> nKey;             // 6: accelerator virtual-key code (66 = B, 112 = F1)
    std::optional<int> nKeyFlags;        // 7: accelerator modifiers (8 Ctrl, 4 Shift, 16 Alt)
    std::optional<std::string> cKeyText; // 8: key text shown after a tab ("Ctrl+B")
    std::optional<int> nPicture;         // 9: toolbar picture (>= 0 built-in, -k picture k of the toolbar bitmap)

    static MenueZeile popup(std::string key, std::string event, int position);
    static MenueZeile item(std::string key, std::string event, bool checked = false, bool disabled = false,
                           std::optional<int> vkey = {}, std::optional<int> flags = {},
                           std::optional<std::string> keyText = {}, std::optional<int> picture = {});
    static MenueZeile separator();
    bool isPopupTitle() const { return !lSeparator && nPopup.has_value(); }
};
using MenueZeilen = std::vector<MenueZeile>;

// A caption set: one entry per table row {caption, description} (fewer elements are completed with
// empty strings); "&" before a letter marks the wanted hot key.
using MenueText = std::vector<std::string>;
using MenueTextSatz = std::vector<MenueText>;

constexpr int MENUEXTRA_FIRST_ID = 24500;
constexpr std::size_t MENUEXTRA_MAX_ACCELERATORS = 20;

// The accelerator table of a MenuExtra (owned by the menu, not by this object).
class MenuExAcc : public Accelerator {
public:
    explicit MenuExAcc(HACCEL table) : Accelerator(table) {}
};

// The toolbar of a MenuExtra: one button per row with a picture (buttons are recorded with their
// state; the program's table has no such row).
class MenExtBr {
public:
    struct Button {
        int nButtonId = 0; // built-in picture id, 0 for a separator, 133... for pictures of the bitmap
        int nItemId = 0;   // 0 for a separator
        int nBitmapPicture = 0;
        bool lClicked = false;
        bool lDisabled = false;
    };
    int ButtonStyle = 1;
    SIZE ButtonSize{16, 16};
    bool lBands = true;
    std::string cBitmap;
    void AppendItem(int buttonId, int itemId = 0, int bitmapPicture = 0);
    void ClickItem(int itemId);
    void UnClickItem(int itemId);
    void EnableItem(int itemId);
    void DisableItem(int itemId);
    const std::vector<Button>& Buttons() const { return _aButtons; }

private:
    Button* find(int itemId);
    std::vector<Button> _aButtons;
};

class MenuExtra : public Menu {
public:
    // owner: the window that gets the menu. rows: the table, completed in place and kept shared (the
    // record of check marks and disabled states). set: the caption set applied at once (0: none; out
    // of range: 1). sets: caption sets. autoUpdate: the popup position of the window list. bitmap:
    // the toolbar bitmap for negative picture numbers. hotKeyMode: 0, 1 (default) or 2.
    MenuExtra(Window* owner, std::shared_ptr<MenueZeilen> rows, std::optional<int> set = 0,
              std::vector<MenueTextSatz> sets = {}, std::optional<int> autoUpdate = {},
              std::optional<std::string> bitmap = {}, std::optional<int> hotKeyMode = {});
    ~MenuExtra() override;

    // Applies caption set n (from 1) and attaches the menu; out of range: nothing happens.
    MenuExtra& sprache(int set);
    // The set becomes the only caption set and is applied as set 1.
    MenuExtra& spracheArray(const MenueTextSatz& set);
    // The hot-key mode of caption sets applied later.
    MenuExtra& shortcut(int mode);
    // The item id of the first row with that key; -1 when there is none.
    int sucheItem(const std::string& key) const;
    MenuExtra& checkItem(const std::string& key);
    MenuExtra& uncheckItem(const std::string& key);
    MenuExtra& disableItem(const std::string& key);
    MenuExtra& enableItem(const std::string& key);
    bool isChecked(const std::string& key) const;
    bool isDisabled(const std::string& key) const;
    MenuExtra& disableAllItems();
    MenuExtra& enableAllItems();
    void Destroy() override;

    const std::shared_ptr<MenueZeilen>& zeilen() const { return _aZeilen; }
    const std::vector<int>& ids() const { return _aIds; }
    const std::vector<MenueTextSatz>& textSaetze() const { return _aTextSaetze; }
    int hotKeyModus() const { return _nHotKeyModus; }
    HACCEL accelHandle() const { return _pAccel; }
    MenExtBr* toolBar() const { return _oToolBar.get(); }

private:
    void buildMenuBar();
    void buildAccelerators();
    void buildToolBar(const std::optional<std::string>& bitmap, bool bitmapNeeded);
    void applySet(MenueTextSatz& set);
    enum class State { Check, Uncheck, Disable, Enable };
    void changeState(const std::string& key, State state);
    void setRowState(std::size_t row, State state);

    std::shared_ptr<MenueZeilen> _aZeilen;
    std::vector<int> _aIds;
    std::vector<MenueTextSatz> _aTextSaetze;
    Window* _oOwner = nullptr;
    HACCEL _pAccel = nullptr;
    int _nHotKeyModus = 1;
    std::unique_ptr<MenExtBr> _oToolBar;
};
