/*
 * Builds a window's menu from one shared row table. The constructor turns empty rows into
 * separators and gives each row a fixed id. It then builds the popups, the accelerator table and,
 * when any row keeps a picture, a toolbar record. sprache applies a caption set through applySet,
 * which picks hot-key letters per level in two passes and registers each row's caption,
 * description, check mark and disabled state, then attaches the menu to its owner. The check and
 * disable calls find a row through sucheItem, change its flags in the table and mirror them on the
 * menu and toolbar, so a later caption set restores them.
 */
#include "classlib/menuExtra.h"

#include "classlib/controlExtensions.h"
#include "classlib/utf8Chars.h"
#include "foundation/fastString.h"

#include <algorithm>

using namespace classlib;

// The position is what makes the row a popup title (isPopupTitle); it is later passed to
// RegisterItem as the popup's place in the bar.
MenueZeile MenueZeile::popup(std::string key, std::string event, int position)
{
    MenueZeile row;
    row.cKey = std::move(key);
    row.cEvent = std::move(event);
    row.nPopup = position;
    return row;
}

MenueZeile MenueZeile::item(std::string key, std::string event, bool checked, bool disabled, std::optional<int> vkey,
                            std::optional<int> flags, std::optional<std::string> keyText, std::optional<int> picture)
{
    MenueZeile row;
    row.cKey = std::move(key);
    row.cEvent = std::move(event);
    row.lChecked = checked;
    row.lDisabled = disabled;
    row.nKey = vkey;
    row.nKeyFlags = flags;
    row.cKeyText = std::move(keyText);
    row.nPicture = picture;
    return row;
}

MenueZeile MenueZeile::separator()
{
    MenueZeile row;
    row.lSeparator = true;
    row.cEvent = "DUMMY";
    return row;
}

// ---- toolbar -------------------------------------------------------------------------------------

void MenExtBr::AppendItem(int buttonId, int itemId, int bitmapPicture)
{
    _aButtons.push_back(Button{buttonId, itemId, bitmapPicture, false, false});
}

// Item id 0 never matches, so separator buttons (AppendItem(0)) are never changed by the state
// methods; the first button with the id wins.
MenExtBr::Button* MenExtBr::find(int itemId)
{
    for (Button& b : _aButtons)
        if (b.nItemId == itemId && itemId != 0)
            return &b;
    return nullptr;
}

void MenExtBr::ClickItem(int itemId)
{
    if (Button* b = find(itemId))
        b->lClicked = true;
}
void MenExtBr::UnClickItem(int itemId)
{
    if (Button* b = find(itemId))
        b->lClicked = false;
}
void MenExtBr::EnableItem(int itemId)
{
    if (Button* b = find(itemId))
        b->lDisabled = false;
}
void MenExtBr::DisableItem(int itemId)
{
    if (Button* b = find(itemId))
        b->lDisabled = true;
}

// ---- menu ----------------------------------------------------------------------------------------

namespace {

// A letter can become a hot key only when fastAnsiSelect with 0x450 returns a non-empty result for
// it.
bool selectable(const std::string& lowerCh) { return !fastAnsiSelect(lowerCh, 0x450).empty(); }

bool contains(const std::vector<std::string>& set, const std::string& ch)
{
    return std::find(set.begin(), set.end(), ch) != set.end();
}

std::string withoutAmpersands(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// Taken hot-key letters (U) and first letters (F) of one level.
struct Level {
    std::vector<std::string> taken;
    std::vector<std::string> first;
};

} // namespace

MenuExtra::MenuExtra(Window* owner, std::shared_ptr<MenueZeilen> rows, std::optional<int> set,
                     std::vector<MenueTextSatz> sets, std::optional<int> autoUpdate, std::optional<std::string> bitmap,
                     std::optional<int> hotKeyMode)
    : _aZeilen(rows ? std::move(rows) : std::make_shared<MenueZeilen>()), _oOwner(owner)
{
    installControlExtensions();
    MenueZeilen& table = *_aZeilen;
    // Rows without a key (and not marked as separators) are empty rows: they become separators.
    for (MenueZeile& row : table)
        if (row.lSeparator || row.cKey.empty())
            row = MenueZeile::separator();

    // Sets are taken in order up to the first empty one; every set after an empty set is dropped.
    for (MenueTextSatz& s : sets) {
        if (s.empty())
            break;
        _aTextSaetze.push_back(std::move(s));
    }

    // A missing set means 1; a negative or too large number falls back to 1, while 0 stays 0 and
    // skips sprache. Example: with two sets, set 5 becomes 1.
    int nSet = set.value_or(1);
    if (nSet < 0 || nSet > static_cast<int>(_aTextSaetze.size()))
        nSet = 1;
    _nHotKeyModus = hotKeyMode.has_value() ? std::max(*hotKeyMode, 0) : 1;

    _aIds.clear();
    // Ids follow the row number, so row 0 gets 24501 and row 4 gets 24505, while separators get
    // -1; isChecked and isDisabled rely on this to go back from an id to its row.
    for (std::size_t r = 0; r < table.size(); ++r)
        _aIds.push_back(table[r].lSeparator ? -1 : MENUEXTRA_FIRST_ID + static_cast<int>(r) + 1);

    bool toolBarNeeded = false;
    bool bitmapNeeded = false;
    for (MenueZeile& row : table) {
        if (row.cEvent.empty())
            row.cEvent = "DUMMY";
        // A negative picture refers to the toolbar bitmap: without a bitmap it is dropped, so the
        // row gets no button, while a non-negative picture is kept either way.
        if (row.nPicture.has_value()) {
            if (*row.nPicture < 0 && !bitmap.has_value())
                row.nPicture.reset();
            else if (*row.nPicture < 0)
                bitmapNeeded = true;
        }
        if (row.nPicture.has_value())
            toolBarNeeded = true;
    }

    // applySet later starts each label from the one registered here, if GetHyperLabel finds it.
    buildMenuBar();
    buildAccelerators();
    if (autoUpdate.has_value())
        SetAutoUpdate(*autoUpdate);
    if (nSet > 0 && !_aTextSaetze.empty())
        sprache(nSet);
    else if (_oOwner != nullptr)
        SetWindowMenu(*_oOwner, this);
    if (toolBarNeeded)
        buildToolBar(bitmap, bitmapNeeded);
}

MenuExtra::~MenuExtra() { MenuExtra::Destroy(); }

void MenuExtra::buildMenuBar()
{
    const MenueZeilen& table = *_aZeilen;
    std::unique_ptr<Menu> popup;
    std::size_t titleRow = 0;
    // Appends the collected popup to the bar and registers the title row's id with its event name
    // and popup position.
    auto closePopup = [&]() {
        if (!popup)
            return;
        AppendItem(std::move(popup), std::string());
        const MenueZeile& title = table[titleRow];
        RegisterItem(_aIds[titleRow], HyperLabel{title.cEvent, {}, {}, {}}, Handle(), title.nPopup.value_or(0));
    };
    for (std::size_t r = 0; r < table.size(); ++r) {
        const MenueZeile& row = table[r];
        if (row.isPopupTitle()) {
            if (r > 0)
                closePopup();
            popup = std::make_unique<Menu>();
            titleRow = r;
        } else if (popup) {
            if (row.lSeparator)
                popup->AppendItem(-1);
            else
                popup->AppendItem(_aIds[r], HyperLabel{row.cEvent, {}, {}, {}});
        }
    }
    // Closes the last popup; a table without titles appends nothing.
    closePopup();
}

void MenuExtra::buildAccelerators()
{
    std::vector<ACCEL> entries;
    for (const MenueZeile& row : *_aZeilen) {
        if (!row.nKey.has_value())
            continue;
        ACCEL a;
        a.key = static_cast<WORD>(*row.nKey);
        // fVirt always carries 1 for a virtual-key code, plus the row's modifiers: Ctrl+B gives 1
        // | 8 = 9.
        a.fVirt = static_cast<BYTE>(1 | (row.nKeyFlags.has_value() ? *row.nKeyFlags : 0));
        // The command is the id of the first row with that key, so rows sharing a key all send the
        // first row's id.
        a.cmd = static_cast<WORD>(sucheItem(row.cKey));
        entries.push_back(a);
        // At most 20 entries are kept; keyed rows after the twentieth get no accelerator.
        if (entries.size() >= MENUEXTRA_MAX_ACCELERATORS)
            break;
    }
    if (entries.empty())
        return;
    _pAccel = CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
    SetAccelerator(std::make_unique<MenuExAcc>(_pAccel));
}

void MenuExtra::buildToolBar(const std::optional<std::string>& bitmap, bool bitmapNeeded)
{
    _oToolBar = std::make_unique<MenExtBr>();
    if (bitmapNeeded && bitmap.has_value())
        _oToolBar->cBitmap = *bitmap;
    bool pendingSeparator = false;
    int counter = 132;
    const MenueZeilen& table = *_aZeilen;
    for (std::size_t r = 0; r < table.size(); ++r) {
        const MenueZeile& row = table[r];
        // A title at a bar position above 0 puts a separator before the next button, so the first
        // popup's buttons start without one. A title whose items have no pictures leaves the
        // separator waiting for a later popup's button.
        if (row.isPopupTitle() && row.nPopup.value_or(0) > 0)
            pendingSeparator = true;
        if (!row.nPicture.has_value())
            continue;
        if (pendingSeparator) {
            _oToolBar->AppendItem(0);
            pendingSeparator = false;
        }
        if (*row.nPicture >= 0) {
            _oToolBar->AppendItem(*row.nPicture, _aIds[r]);
        } else {
            // Bitmap pictures get button ids 133, 134, … in row order and store the picture number
            // made positive: picture -3 is stored as 3.
            ++counter;
            _oToolBar->AppendItem(counter, _aIds[r], -*row.nPicture);
        }
    }
}

MenuExtra& MenuExtra::sprache(int set)
{
    if (!_aZeilen)
        return *this;
    if (set < 1 || set > static_cast<int>(_aTextSaetze.size()))
        return *this;
    // Set numbers start at 1, so set 2 applies _aTextSaetze[1]. applySet works on the stored set
    // itself: it pads it and writes the hot-key marks back into its captions.
    applySet(_aTextSaetze[static_cast<std::size_t>(set - 1)]);
    return *this;
}

MenuExtra& MenuExtra::spracheArray(const MenueTextSatz& set)
{
    _aTextSaetze.clear();
    _aTextSaetze.push_back(set);
    return sprache(1);
}

MenuExtra& MenuExtra::shortcut(int mode)
{
    // Takes effect only at the next sprache; captions already shown keep their letters.
    _nHotKeyModus = std::max(mode, 0);
    return *this;
}

void MenuExtra::applySet(MenueTextSatz& texts)
{
    const MenueZeilen& table = *_aZeilen;
    // Missing row entries become empty captions and descriptions, so a short set leaves the later
    // rows blank.
    if (texts.size() < table.size())
        texts.resize(table.size());
    const int mode = _nHotKeyModus;

    // Every popup title opens the level of its items, whatever its caption, in both passes.
    Level bar;
    Level orphan; // items before the first title (outside the table's contract)
    std::vector<Level> popups(static_cast<std::size_t>(
        std::count_if(table.begin(), table.end(), [](const MenueZeile& z) { return z.isPopupTitle(); })));
    // current is advanced after each title row, so the items following the first title use
    // popups[0].
    int current = -1;

    // First pass: marks kept or dropped, first letters noted.
    for (std::size_t r = 0; r < table.size(); ++r) {
        const MenueZeile& row = table[r];
        if (row.lSeparator)
            continue;
        MenueText& entry = texts[r];
        while (entry.size() < 2)
            entry.emplace_back();
        std::string& caption = entry[0];
        const bool title = row.isPopupTitle();
        Level& level = title ? bar : (current >= 0 ? popups[static_cast<std::size_t>(current)] : orphan);
        // In mode 1 an existing mark survives only when the letter after '&' is selectable and not
        // yet taken in this level; otherwise every '&' is removed. Example: "&Datei" and
        // "&Drucken" in one popup: the second loses its mark because "d" is taken.
        if (mode == 1 && !isBlank(caption)) {
            const std::size_t amp = caption.find('&');
            if (amp != std::string::npos) {
                const std::vector<std::string> after = utf8Chars(caption.substr(amp + 1));
                const std::string c = after.empty() ? std::string() : lowerChar(after.front());
                if (c.empty() || contains(level.taken, c) || !selectable(c))
                    caption = withoutAmpersands(caption);
                else
                    level.taken.push_back(c);
            }
        }
        // Modes 0 and 2 strip every mark, leaving mode 2 only the automatic letters of the second
        // pass and mode 0 none at all.
        if (mode != 1)
            caption = withoutAmpersands(caption);
        // Only unmarked captions note their first letter, which the second pass keeps free for
        // captions starting with it.
        if (mode >= 1 && caption.find('&') == std::string::npos && !caption.empty())
            level.first.push_back(lowerChar(utf8Chars(caption).front()));
        if (title)
            ++current;
    }

    // Second pass: hot keys for captions without a mark, then the registration.
    current = -1;
    for (std::size_t r = 0; r < table.size(); ++r) {
        const MenueZeile& row = table[r];
        if (row.lSeparator)
            continue;
        MenueText& entry = texts[r];
        std::string& caption = entry[0];
        const bool title = row.isPopupTitle();
        Level& level = title ? bar : (current >= 0 ? popups[static_cast<std::size_t>(current)] : orphan);
        // Picks the first selectable letter not taken in the level; letters after the first are
        // skipped when they start another caption. Continuing the example: "Drucken" skips the
        // taken "d" and becomes "D&rucken".
        if (mode >= 1 && !isBlank(caption) && caption.find('&') == std::string::npos) {
            std::vector<std::string> chars = utf8Chars(caption);
            for (std::size_t j = 0; j < chars.size(); ++j) {
                const std::string c = lowerChar(chars[j]);
                if (!selectable(c))
                    continue;
                if (j > 0 && contains(level.first, c))
                    continue;
                if (!contains(level.taken, c)) {
                    level.taken.push_back(c);
                    chars[j] = "&" + chars[j];
                    caption = joinChars(chars, 0, chars.size());
                    break;
                }
            }
        }
        if (title)
            ++current;

        const int id = _aIds[r];
        HyperLabel label;
        // Starting from the registered label keeps its other fields; the name, the caption (with
        // the key text after a tab, as in "Fett\tCtrl+B") and the description are replaced.
        if (const HyperLabel* known = GetHyperLabel(id))
            label = *known;
        label.NameSym = row.cEvent;
        label.Caption = caption + (row.cKeyText.has_value() ? "\t" + *row.cKeyText : std::string());
        label.Description = entry[1];
        // Titles keep their popup position; items take their check mark and disabled state from
        // the table, so flags set before a new caption set come back.
        if (title) {
            RegisterItem(id, label, Handle(), row.nPopup.value_or(0));
        } else {
            RegisterItem(id, label);
            if (row.lChecked)
                CheckItem(id);
            if (row.lDisabled)
                DisableItem(id);
        }
    }
    if (_oOwner != nullptr)
        SetWindowMenu(*_oOwner, this);
}

int MenuExtra::sucheItem(const std::string& key) const
{
    if (!_aZeilen)
        return -1;
    const MenueZeilen& table = *_aZeilen;
    // Also bounded by _aIds, so the search finds nothing when the id list is empty.
    for (std::size_t r = 0; r < table.size() && r < _aIds.size(); ++r)
        if (!table[r].lSeparator && table[r].cKey == key)
            return _aIds[r];
    return -1;
}

// The table flag is set first, then the menu item, then the toolbar button when the row has a
// picture and a toolbar exists.
void MenuExtra::setRowState(std::size_t r, State s)
{
    MenueZeile& row = (*_aZeilen)[r];
    const int id = _aIds[r];
    switch (s) {
    case State::Check:
        row.lChecked = true;
        CheckItem(id);
        if (row.nPicture && _oToolBar)
            _oToolBar->ClickItem(id);
        break;
    case State::Uncheck:
        row.lChecked = false;
        UncheckItem(id);
        if (row.nPicture && _oToolBar)
            _oToolBar->UnClickItem(id);
        break;
    case State::Disable:
        row.lDisabled = true;
        DisableItem(id);
        if (row.nPicture && _oToolBar)
            _oToolBar->DisableItem(id);
        break;
    case State::Enable:
        row.lDisabled = false;
        EnableItem(id);
        if (row.nPicture && _oToolBar)
            _oToolBar->EnableItem(id);
        break;
    }
}

void MenuExtra::changeState(const std::string& key, State s)
{
    const int id = sucheItem(key);
    if (id == -1)
        return;
    // Acts only when the state differs from the table's flag, so a repeated call sends nothing to
    // the menu or toolbar.
    for (std::size_t r = 0; r < _aIds.size(); ++r) {
        if (_aIds[r] != id)
            continue;
        const MenueZeile& row = (*_aZeilen)[r];
        const bool differs = (s == State::Check && !row.lChecked) || (s == State::Uncheck && row.lChecked) ||
                             (s == State::Disable && !row.lDisabled) || (s == State::Enable && row.lDisabled);
        if (differs)
            setRowState(r, s);
        return;
    }
}

MenuExtra& MenuExtra::checkItem(const std::string& key)
{
    changeState(key, State::Check);
    return *this;
}
MenuExtra& MenuExtra::uncheckItem(const std::string& key)
{
    changeState(key, State::Uncheck);
    return *this;
}
MenuExtra& MenuExtra::disableItem(const std::string& key)
{
    changeState(key, State::Disable);
    return *this;
}
MenuExtra& MenuExtra::enableItem(const std::string& key)
{
    changeState(key, State::Enable);
    return *this;
}

bool MenuExtra::isChecked(const std::string& key) const
{
    const int id = sucheItem(key);
    // The row comes back from the id: 24503 - 24500 - 1 = row 2, the inverse of the constructor's
    // numbering.
    return id != -1 && (*_aZeilen)[static_cast<std::size_t>(id - MENUEXTRA_FIRST_ID - 1)].lChecked;
}

bool MenuExtra::isDisabled(const std::string& key) const
{
    const int id = sucheItem(key);
    return id != -1 && (*_aZeilen)[static_cast<std::size_t>(id - MENUEXTRA_FIRST_ID - 1)].lDisabled;
}

MenuExtra& MenuExtra::disableAllItems()
{
    if (!_aZeilen)
        return *this;
    // Each row whose flag is not yet set, titles included, goes through setRowState.
    for (std::size_t r = 0; r < _aIds.size(); ++r)
        if (!(*_aZeilen)[r].lDisabled)
            setRowState(r, State::Disable);
    return *this;
}

MenuExtra& MenuExtra::enableAllItems()
{
    if (!_aZeilen)
        return *this;
    for (std::size_t r = 0; r < _aIds.size(); ++r)
        if ((*_aZeilen)[r].lDisabled)
            setRowState(r, State::Enable);
    return *this;
}

void MenuExtra::Destroy()
{
    // Menu::Destroy runs first. The accelerator handle is set to null after it is destroyed, so
    // calling Destroy again does not destroy it twice. Releasing the table makes the methods that
    // check _aZeilen return at once.
    Menu::Destroy();
    if (_pAccel != nullptr)
        DestroyAcceleratorTable(_pAccel);
    _pAccel = nullptr;
    _aIds.clear();
    _aTextSaetze.clear();
    _oOwner = nullptr;
    _oToolBar.reset();
    if (_aZeilen)
        _aZeilen.reset();
}
