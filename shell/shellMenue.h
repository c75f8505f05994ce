// The shell's table-driven menu bar while the class library's MENUEXTRA is not at hand: one
// MenueZeile per popup, item and separator; item ids are 24500 + row number (from 1), separators
// -1; accelerators from the rows; captions and descriptions from a caption set (SPRACHEARRAY) with
// hot keys assigned to every item (hot-key mode 2). Choosing an item runs the owner's command of
// the row's event symbol.
#pragma once

#include "platform/gui/menu.h"

#include <memory>
#include <string>
#include <vector>

struct MenueZeile {
    std::string cKey;   // key symbol ("MENUE1_1_5"); empty for a separator
    std::string cEvent; // event symbol (the command) or popup name
    int nPopup = -1;    // popup position 0.. for a popup row, -1 for items and separators
    bool lChecked = false;
    bool lDisabled = false;
    WORD nVirtKey = 0;  // accelerator key, 0: none
    BYTE nModifier = 0; // FCONTROL, FSHIFT, FALT
    std::string cKeyText;
    int nId = -1;       // completed by the menu: 24500 + row, -1 for a separator
    bool isSeparator() const { return cKey.empty(); }

    static MenueZeile popup(std::string key, std::string name, int position);
    static MenueZeile item(std::string key, std::string event, WORD vk = 0, BYTE modifier = 0, std::string keyText = {});
    static MenueZeile separator();
};

class ShellMenue {
public:
    // Builds the menu bar of the rows and attaches it to the window. The rows are completed in place
    // (their ids).
    ShellMenue(Window* owner, std::vector<MenueZeile>& rows);
    ~ShellMenue();
    ShellMenue(const ShellMenue&) = delete;
    ShellMenue& operator=(const ShellMenue&) = delete;

    void checkItem(const std::string& key);
    void uncheckItem(const std::string& key);
    bool isChecked(const std::string& key) const;
    void disableAllItems();
    void enableAllItems();
    // Id of the row with the key symbol, 0 when none.
    int suchItem(const std::string& key) const;
    // One caption set: per row {caption, description}, {caption} or {"-"}; hot keys are assigned
    // anew (mode 2) and each accelerator's key text follows a tab.
    void spracheArray(const std::vector<std::vector<std::string>>& texts);
    // The caption an item shows now.
    std::string itemText(const std::string& key) const;
    Menu* menu() const { return _pBar.get(); }
    void detach();

private:
    Window* _pOwner;
    std::vector<MenueZeile>& _aRows;
    std::unique_ptr<Menu> _pBar;
};

// Hot-key mode 2 on one group of captions (one popup, or the popup titles): every "&" is removed
// and each caption gets the first of its letters or digits that no earlier caption of the group
// took. "&&" stays a literal "&".
std::vector<std::string> setzeHotKeys(const std::vector<std::string>& captions);
