// The shell's table-driven menu bar.
#include "shell/shellMenue.h"

#include <cctype>
#include <set>

MenueZeile MenueZeile::popup(std::string key, std::string name, int position)
{
    MenueZeile z;
    z.cKey = std::move(key);
    z.cEvent = std::move(name);
    // A position of 0 or more marks the row as a popup head; cEvent then holds the popup's name.
    z.nPopup = position;
    return z;
}

MenueZeile MenueZeile::item(std::string key, std::string event, WORD vk, BYTE modifier, std::string keyText)
{
    MenueZeile z;
    z.cKey = std::move(key);
    z.cEvent = std::move(event);
    z.nVirtKey = vk;
    z.nModifier = modifier;
    z.cKeyText = std::move(keyText);
    return z;
}

// A default row has an empty cKey, which isSeparator takes as a separator.
MenueZeile MenueZeile::separator() { return MenueZeile{}; }

std::vector<std::string> setzeHotKeys(const std::vector<std::string>& captions)
{
    std::set<char> taken;
    std::vector<std::string> out;
    for (const std::string& c : captions) {
        // Strip single "&", keep "&&" as a literal (written back doubled).
        std::string plain;
        for (size_t i = 0; i < c.size(); ++i) {
            // A lone "&" is dropped, and "&&" becomes one literal "&".
            if (c[i] == '&') {
                if (i + 1 < c.size() && c[i + 1] == '&') {
                    plain += '&';
                    ++i;
                }
                continue;
            }
            plain += c[i];
        }
        size_t at = std::string::npos;
        for (size_t i = 0; i < plain.size(); ++i) {
            const unsigned char ch = static_cast<unsigned char>(plain[i]);
            // Takes the first ASCII letter or digit not yet taken, compared in upper case: "Open"
            // then "Options" give "&Open" and "O&ptions"; a caption with no free character gets no
            // "&".
            if (ch < 0x80 && std::isalnum(ch) && taken.count(static_cast<char>(std::toupper(ch))) == 0) {
                at = i;
                taken.insert(static_cast<char>(std::toupper(ch)));
                break;
            }
        }
        std::string result;
        for (size_t i = 0; i < plain.size(); ++i) {
            if (i == at)
                result += '&';
            result += plain[i];
            // A literal "&" is written back doubled so the menu shows it and does not take it for
            // a hot key.
            if (plain[i] == '&')
                result += '&';
        }
        out.push_back(result);
    }
    return out;
}

ShellMenue::ShellMenue(Window* owner, std::vector<MenueZeile>& rows) : _pOwner(owner), _aRows(rows)
{
    _pBar = std::make_unique<Menu>();
    std::vector<ACCEL> keys;
    // Ids first: 24500 + row number.
    for (size_t i = 0; i < _aRows.size(); ++i)
        _aRows[i].nId = _aRows[i].isSeparator() ? -1 : static_cast<int>(24500 + i + 1);
    size_t i = 0;
    while (i < _aRows.size()) {
        const MenueZeile& head = _aRows[i];
        // Rows before the first popup head belong to no popup and get no menu entry.
        if (head.nPopup < 0) {
            ++i;
            continue;
        }
        auto popup = std::make_unique<Menu>();
        size_t j = i + 1;
        // A popup takes the rows that follow it, up to the next popup head.
        for (; j < _aRows.size() && _aRows[j].nPopup < 0; ++j) {
            const MenueZeile& z = _aRows[j];
            if (z.isSeparator()) {
                popup->AppendItem(-1);
                continue;
            }
            popup->AppendItem(z.nId, HyperLabel{z.cEvent, z.cEvent, "", ""});
            if (z.nVirtKey != 0)
                keys.push_back(ACCEL{static_cast<BYTE>(FVIRTKEY | z.nModifier), z.nVirtKey, static_cast<WORD>(z.nId)});
        }
        _pBar->AppendItem(std::move(popup), head.cEvent);
        _pBar->RegisterItem(head.nId, HyperLabel{head.cEvent, head.cEvent, "", ""}, _pBar->Handle(), head.nPopup);
        i = j;
    }
    if (!keys.empty())
        _pBar->SetAccelerator(std::make_unique<Accelerator>(CreateAcceleratorTable(keys.data(), static_cast<int>(keys.size()))));
    for (const MenueZeile& z : _aRows) {
        if (z.isSeparator())
            continue;
        // The rows' initial checked and disabled flags are applied after all items exist.
        if (z.lChecked)
            _pBar->CheckItem(z.nId);
        if (z.lDisabled)
            _pBar->DisableItem(z.nId);
    }
    if (_pOwner != nullptr)
        SetWindowMenu(*_pOwner, _pBar.get());
}

ShellMenue::~ShellMenue()
{
    // Detaching comes first so the window no longer refers to the bar; then the accelerator table
    // is destroyed.
    detach();
    if (_pBar && _pBar->GetAccelerator() != nullptr)
        DestroyAcceleratorTable(_pBar->GetAccelerator()->Handle());
}

void ShellMenue::detach()
{
    // The window's menu is cleared only while it is still this bar.
    if (_pOwner != nullptr && GetWindowMenu(*_pOwner) == _pBar.get())
        SetWindowMenu(*_pOwner, nullptr);
    _pOwner = nullptr;
}

int ShellMenue::suchItem(const std::string& key) const
{
    for (const MenueZeile& z : _aRows)
        if (!z.isSeparator() && z.cKey == key)
            return z.nId;
    // No row has id 0, since items start at 24501 and separators have -1, so 0 means not found.
    return 0;
}

void ShellMenue::checkItem(const std::string& key)
{
    // Every row with the key is changed, and its flag is kept equal to the menu's check mark.
    for (MenueZeile& z : _aRows)
        if (!z.isSeparator() && z.cKey == key) {
            z.lChecked = true;
            _pBar->CheckItem(z.nId);
        }
}

void ShellMenue::uncheckItem(const std::string& key)
{
    for (MenueZeile& z : _aRows)
        if (!z.isSeparator() && z.cKey == key) {
            z.lChecked = false;
            _pBar->UncheckItem(z.nId);
        }
}

bool ShellMenue::isChecked(const std::string& key) const
{
    const int id = suchItem(key);
    return id != 0 && _pBar->IsChecked(id);
}

void ShellMenue::disableAllItems()
{
    // Only the menu changes here; the rows' lDisabled flags keep their values.
    for (const MenueZeile& z : _aRows)
        if (!z.isSeparator())
            _pBar->DisableItem(z.nId);
}

void ShellMenue::enableAllItems()
{
    for (MenueZeile& z : _aRows)
        if (!z.isSeparator()) {
            z.lDisabled = false;
            _pBar->EnableItem(z.nId);
        }
}

std::string ShellMenue::itemText(const std::string& key) const
{
    const int id = suchItem(key);
    const HyperLabel* l = id != 0 ? _pBar->GetHyperLabel(id) : nullptr;
    // Empty when no row has the key or the item has no label.
    return l != nullptr ? l->Caption : std::string();
}

void ShellMenue::spracheArray(const std::vector<std::vector<std::string>>& texts)
{
    // A missing row or column reads as "".
    auto text = [&](size_t row, size_t k) -> std::string {
        if (row < texts.size() && k < texts[row].size())
            return texts[row][k];
        return {};
    };
    // Groups for the hot keys: the popup titles, and the items of each popup.
    std::vector<size_t> titles;
    std::vector<std::vector<size_t>> groups;
    for (size_t i = 0; i < _aRows.size(); ++i) {
        if (_aRows[i].isSeparator())
            continue;
        if (_aRows[i].nPopup >= 0) {
            titles.push_back(i);
            groups.emplace_back();
        } else if (!groups.empty()) {
            groups.back().push_back(i);
        }
    }
    // The popup titles form the last group, so their hot keys are chosen among themselves.
    groups.push_back(titles);
    for (const auto& group : groups) {
        std::vector<std::string> captions;
        for (size_t r : group) {
            std::string c = text(r, 0);
            // An empty or "-" caption falls back to the row's event symbol.
            captions.push_back(c.empty() || c == "-" ? _aRows[r].cEvent : c);
        }
        captions = setzeHotKeys(captions);
        for (size_t k = 0; k < group.size(); ++k) {
            const MenueZeile& z = _aRows[group[k]];
            std::string caption = captions[k];
            if (!z.cKeyText.empty())
                caption += "\t" + z.cKeyText;
            // Column 1 of the row's texts becomes the item's description.
            HyperLabel label{z.cEvent, caption, text(group[k], 1), ""};
            if (z.nPopup >= 0)
                _pBar->RegisterItem(z.nId, label, _pBar->Handle(), z.nPopup);
            else
                _pBar->RegisterItem(z.nId, label);
        }
    }
}
