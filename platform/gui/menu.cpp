/*
 * Implements menus, accelerator tables and status bars on Qt. A Menu keeps its entries in MenuData
 * along with a QMenu used when it is a popup. SetWindowMenu builds a QMenuBar from the top-level
 * entries, records the owner window and turns the accelerator table into QShortcuts. Item triggers
 * and shortcuts become WM_COMMAND events sent to the root menu's owner, with the item id in the
 * low word and, in the high word, 0 from a menu click and 1 from an accelerator. Process-wide maps
 * link windows to their menu and status bar and are pruned by onDestroy callbacks, and each
 * StatusBar runs a one-second timer for its clock and message timeouts.
 */
#include "platform/gui/menu.h"
#include "platform/gui/timerClock.h"
#include "platform/gui/window_qt.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>

#include <algorithm>
#include <map>
#include <set>

namespace {

// The HACCEL handle is the address of this wrapper; DestroyAcceleratorTable accepts only addresses
// still in accelTables().
struct AccelTable
{
    std::vector<ACCEL> entries;
};

// Never destroyed: a table the program keeps until it ends stays reachable (and a
// DestroyAcceleratorTable during exit still finds the set).
std::set<AccelTable*>& accelTables()
{
    static auto* tables = new std::set<AccelTable*>;
    return *tables;
}

// Returns 0 for keys not listed, which sequenceOf turns into an empty sequence that SetWindowMenu
// skips. The 0x70..0x87 range maps in order onto Qt's F-keys, so 0x72 gives Key_F3.
int qtKeyOf(WORD vk)
{
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk; // Qt's key codes of letters and digits are their upper-case characters
    if (vk >= 0x70 && vk <= 0x87)
        return Qt::Key_F1 + (vk - 0x70);
    switch (vk) {
    case 0x08:
        return Qt::Key_Backspace;
    case 0x09:
        return Qt::Key_Tab;
    case 0x0D:
        return Qt::Key_Return;
    case 0x1B:
        return Qt::Key_Escape;
    case 0x20:
        return Qt::Key_Space;
    case 0x21:
        return Qt::Key_PageUp;
    case 0x22:
        return Qt::Key_PageDown;
    case 0x23:
        return Qt::Key_End;
    case 0x24:
        return Qt::Key_Home;
    case 0x25:
        return Qt::Key_Left;
    case 0x26:
        return Qt::Key_Up;
    case 0x27:
        return Qt::Key_Right;
    case 0x28:
        return Qt::Key_Down;
    case 0x2D:
        return Qt::Key_Insert;
    case 0x2E:
        return Qt::Key_Delete;
    default:
        return 0;
    }
}

QKeySequence sequenceOf(const ACCEL& a)
{
    // Without FVIRTKEY the key is a character and is upper-cased, so 'a' and 'A' give the same
    // sequence.
    int key = (a.fVirt & FVIRTKEY) != 0 ? qtKeyOf(a.key) : static_cast<int>(QChar(a.key).toUpper().unicode());
    if (key == 0)
        return QKeySequence();
    int mods = 0;
    if (a.fVirt & FSHIFT)
        mods |= Qt::SHIFT;
    if (a.fVirt & FCONTROL)
        mods |= Qt::CTRL;
    if (a.fVirt & FALT)
        mods |= Qt::ALT;
    return QKeySequence(key | mods);
}

bool isBlank(const std::string& s)
{
    // An empty string also counts as blank.
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

} // namespace

struct MenuEntry
{
    enum Kind { Item, Separator, Popup } kind = Item;
    int id = -1;
    HyperLabel label;
    bool checked = false;
    bool enabled = true;
    std::unique_ptr<Menu> popup;
    QPointer<QAction> action; // the item's action, or the popup's menu action
};

struct MenuData
{
    Menu* self = nullptr;
    Menu* parent = nullptr;
    std::vector<MenuEntry> entries;
    QMenu* qmenu = nullptr;  // holds the items of this menu when it is a popup
    Window* owner = nullptr; // the window showing this menu as its bar
    QPointer<QMenuBar> bar;
    std::vector<QPointer<QShortcut>> shortcuts;

    // Searches depth-first in entry order, descending into popups, and the first match wins. Popup
    // entries match their own id too, which is -1 until RegisterItem sets one.
    MenuEntry* find(int id)
    {
        for (MenuEntry& e : entries) {
            if (e.kind != MenuEntry::Separator && e.id == id)
                return &e;
            if (e.kind == MenuEntry::Popup)
                if (MenuEntry* inner = e.popup->Data()->find(id))
                    return inner;
        }
        return nullptr;
    }
    // Climbs parent links to the top menu, the only one whose owner is set by SetWindowMenu.
    Menu* root()
    {
        Menu* m = self;
        while (m->Data()->parent != nullptr)
            m = m->Data()->parent;
        return m;
    }
    void command(int id, WPARAM extra)
    {
        Window* window = root()->Data()->owner;
        if (window == nullptr)
            return;
        // The id is masked to 16 bits; for example, id 0x1234 with extra 1 gives wParam 0x11234.
        Event ev(WM_COMMAND, (extra << 16) | static_cast<WPARAM>(id & 0xFFFF), 0);
        if (MenuEntry* e = find(id))
            ev.cNameSym = e->label.NameSym;
        dispatchTo(window, ev);
    }
    void applyState(MenuEntry& e)
    {
        if (e.action.isNull())
            return;
        e.action->setEnabled(e.enabled);
        if (e.kind == MenuEntry::Item) {
            // An item becomes checkable when first checked and then stays checkable; an item never
            // checked is never made checkable.
            e.action->setCheckable(e.checked || e.action->isCheckable());
            e.action->setChecked(e.checked);
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Accelerator tables

HACCEL CreateAcceleratorTable(const ACCEL* entries, int count)
{
    // A null array or a count of zero or less gives a null handle and registers nothing.
    if (entries == nullptr || count <= 0)
        return nullptr;
    auto* table = new AccelTable;
    table->entries.assign(entries, entries + count);
    accelTables().insert(table);
    return reinterpret_cast<HACCEL>(table);
}

BOOL DestroyAcceleratorTable(HACCEL handle)
{
    auto* table = reinterpret_cast<AccelTable*>(handle);
    // A handle that is unknown or already destroyed returns FALSE without a delete, so a second
    // call on the same handle returns FALSE.
    if (accelTables().erase(table) == 0)
        return FALSE;
    delete table;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Menu

Menu::Menu() : _pData(std::make_unique<MenuData>())
{
    // self lets RegisterItem turn an HMENU (a MenuData address, see Handle) back into its Menu.
    _pData->self = this;
    _pData->qmenu = new QMenu;
}

Menu::~Menu()
{
    Menu::Destroy();
}

void Menu::Destroy()
{
    // Once qmenu is null, further calls return here, so the destructor's call after an explicit
    // Destroy does nothing.
    if (!_pData || _pData->qmenu == nullptr)
        return;
    // Detaches from the window first, which deletes the bar and shortcuts still pointing at this
    // menu's actions.
    if (_pData->owner != nullptr)
        SetWindowMenu(*_pData->owner, nullptr);
    for (MenuEntry& e : _pData->entries)
        if (e.popup)
            e.popup->Destroy();
    // Child popups are destroyed above, before this QMenu is deleted.
    delete _pData->qmenu;
    _pData->qmenu = nullptr;
    _pData->entries.clear();
}

void Menu::AppendItem(std::unique_ptr<Menu> popup, const std::string& caption)
{
    if (!popup || _pData->qmenu == nullptr)
        return;
    MenuEntry e;
    e.kind = MenuEntry::Popup;
    // The parent link is what lets root(), and through it command and the hover handler, reach the
    // owner window.
    popup->_pData->parent = this;
    popup->_pData->qmenu->setTitle(QString::fromStdString(caption));
    e.action = _pData->qmenu->addMenu(popup->_pData->qmenu);
    e.label.Caption = caption;
    e.popup = std::move(popup);
    _pData->entries.push_back(std::move(e));
}

void Menu::AppendItem(int separator)
{
    // Only the value -1 adds a separator; any other value is ignored.
    if (separator != -1 || _pData->qmenu == nullptr)
        return;
    MenuEntry e;
    e.kind = MenuEntry::Separator;
    e.action = _pData->qmenu->addSeparator();
    _pData->entries.push_back(std::move(e));
}

void Menu::AppendItem(int id, const HyperLabel& label)
{
    if (_pData->qmenu == nullptr)
        return;
    MenuEntry e;
    e.kind = MenuEntry::Item;
    e.id = id;
    e.label = label;
    QAction* action = _pData->qmenu->addAction(QString::fromStdString(label.Caption));
    // The handlers capture the MenuData pointer and the id and look the entry up again on each
    // signal, so later RegisterItem label changes are seen.
    MenuData* data = _pData.get();
    QObject::connect(action, &QAction::triggered, action, [data, id]() {
        // The platform keeps check marks as the program sets them; a click does not toggle them.
        if (MenuEntry* entry = data->find(id))
            data->applyState(*entry);
        // Menu clicks send extra 0, which separates them from accelerators (extra 1).
        data->command(id, 0);
    });
    // Hovering shows the item's description in the owner window's status area, once the menu is
    // attached.
    QObject::connect(action, &QAction::hovered, action, [data, id]() {
        Window* window = data->root()->Data()->owner;
        MenuEntry* entry = data->find(id);
        if (window != nullptr && entry != nullptr)
            window->StatusDescription(entry->label.Description);
    });
    e.action = action;
    _pData->entries.push_back(std::move(e));
}

void Menu::RegisterItem(int id, const HyperLabel& label)
{
    MenuEntry* e = _pData->find(id);
    if (e == nullptr)
        return;
    e->label = label;
    if (!e->action.isNull())
        e->action->setText(QString::fromStdString(label.Caption));
}

void Menu::RegisterItem(int id, const HyperLabel& label, HMENU menuBar, int position)
{
    // The entry is chosen by its index in that menu's entries, not by id, and an index out of
    // range changes nothing. Separators count toward the index.
    Menu* bar = menuBar == nullptr ? this : reinterpret_cast<MenuData*>(menuBar)->self;
    auto& entries = bar->_pData->entries;
    if (position < 0 || position >= static_cast<int>(entries.size()))
        return;
    MenuEntry& e = entries[static_cast<size_t>(position)];
    e.id = id;
    e.label = label;
    if (e.kind == MenuEntry::Popup)
        e.popup->_pData->qmenu->setTitle(QString::fromStdString(label.Caption));
    if (!e.action.isNull())
        e.action->setText(QString::fromStdString(label.Caption));
}

const HyperLabel* Menu::GetHyperLabel(int id) const
{
    const MenuEntry* e = _pData->find(id);
    return e == nullptr ? nullptr : &e->label;
}

HMENU Menu::Handle() const
{
    return reinterpret_cast<HMENU>(_pData.get());
}

namespace {
// The check and enable flags choose which fields change; the state is then pushed to the action.
void setState(MenuData* data, int id, bool checked, bool check, bool enabled, bool enable)
{
    MenuEntry* e = data->find(id);
    if (e == nullptr)
        return;
    if (check)
        e->checked = checked;
    if (enable)
        e->enabled = enabled;
    data->applyState(*e);
}
} // namespace

void Menu::CheckItem(int id)
{
    setState(_pData.get(), id, true, true, false, false);
}
void Menu::UncheckItem(int id)
{
    setState(_pData.get(), id, false, true, false, false);
}
void Menu::EnableItem(int id)
{
    setState(_pData.get(), id, false, false, true, true);
}
void Menu::DisableItem(int id)
{
    setState(_pData.get(), id, false, false, false, true);
}

bool Menu::IsChecked(int id) const
{
    const MenuEntry* e = _pData->find(id);
    return e != nullptr && e->checked;
}

bool Menu::IsEnabled(int id) const
{
    const MenuEntry* e = _pData->find(id);
    return e != nullptr && e->enabled;
}

std::string Menu::ItemText(int id) const
{
    const MenuEntry* e = _pData->find(id);
    // Reads the action's current text, not the stored label, and gives an empty string when there
    // is no action.
    return (e == nullptr || e->action.isNull()) ? std::string() : e->action->text().toStdString();
}

void Menu::SetAccelerator(std::unique_ptr<Accelerator> accelerator)
{
    // Reattaching to the owner rebuilds the shortcuts from the new table.
    _pAccelerator = std::move(accelerator);
    if (_pData->owner != nullptr)
        SetWindowMenu(*_pData->owner, this);
}

Window* Menu::Owner() const
{
    return _pData->root()->Data()->owner;
}

// ---------------------------------------------------------------------------------------------
// Attaching menus

namespace {
std::map<const Window*, Menu*>& windowMenus()
{
    static std::map<const Window*, Menu*> map;
    return map;
}
std::map<const Window*, StatusBar*>& windowStatusBars()
{
    static std::map<const Window*, StatusBar*> map;
    return map;
}
} // namespace

void SetWindowMenu(Window& window, Menu* menu)
{
    // Any menu already attached to this window is detached first: its shortcuts and bar are
    // deleted and its owner is cleared.
    WindowWidget* w = surfaceWidgetOf(window);
    auto it = windowMenus().find(&window);
    if (it != windowMenus().end()) {
        MenuData* old = it->second->Data();
        for (QPointer<QShortcut>& s : old->shortcuts)
            delete s.data();
        old->shortcuts.clear();
        delete old->bar.data();
        old->owner = nullptr;
        windowMenus().erase(it);
    }
    // The widget's bar is cleared even when no new menu follows.
    if (w != nullptr)
        w->setMenuBar(nullptr);
    if (menu == nullptr || w == nullptr)
        return;
    MenuData* data = menu->Data();
    auto* bar = new QMenuBar;
    bar->setNativeMenuBar(false);
    // Top-level entries are re-added to a new bar. A popup's action is replaced by the bar's
    // action, and a separator keeps the action from its QMenu.
    for (MenuEntry& e : data->entries) {
        if (e.kind == MenuEntry::Popup)
            e.action = bar->addMenu(e.popup->Data()->qmenu);
        else if (e.kind == MenuEntry::Separator)
            bar->addSeparator();
        else if (!e.action.isNull())
            bar->addAction(e.action.data());
        data->applyState(e);
    }
    data->bar = bar;
    data->owner = &window;
    windowMenus()[&window] = menu;
    w->setMenuBar(bar);
    const Window* key = &window;
    // The callback runs later. Once the menu's QMenu has been deleted, the guard reads null and
    // data is left untouched.
    QPointer<QMenu> alive(data->qmenu);
    window.Record()->onDestroy.push_back([key, data, alive]() {
        auto found = windowMenus().find(key);
        if (found == windowMenus().end() || alive.isNull() || found->second->Data() != data)
            return;
        windowMenus().erase(found);
        data->owner = nullptr;
        data->shortcuts.clear();
    });
    if (Accelerator* acc = menu->GetAccelerator()) {
        auto* table = reinterpret_cast<AccelTable*>(acc->Handle());
        // A table that was destroyed after SetAccelerator is no longer registered and gives no
        // shortcuts.
        if (accelTables().count(table) != 0) {
            for (const ACCEL& a : table->entries) {
                const QKeySequence seq = sequenceOf(a);
                if (seq.isEmpty())
                    continue;
                auto* shortcut = new QShortcut(seq, w);
                // The shortcut fires only while this window, including its child widgets, is
                // active.
                shortcut->setContext(Qt::WindowShortcut);
                const int cmd = a.cmd;
                QObject::connect(shortcut, &QShortcut::activated, shortcut, [data, cmd]() {
                    // An accelerator of a disabled item sends nothing.
                    MenuEntry* e = data->find(cmd);
                    if (e != nullptr && !e->enabled)
                        return;
                    data->command(cmd, 1);
                });
                data->shortcuts.emplace_back(shortcut);
            }
        }
    }
}

Menu* GetWindowMenu(const Window& window)
{
    auto it = windowMenus().find(&window);
    return it == windowMenus().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Status bar

namespace {
// Maps each status bar's timer id to its bar so the shared timer procedure can find it.
std::map<std::uintptr_t, StatusBar*>& barTimers()
{
    static std::map<std::uintptr_t, StatusBar*> map;
    return map;
}
} // namespace

struct StatusBarAccess
{
    static void tick(StatusBar* bar) { bar->Tick(); }
    static void* bar(StatusBar* bar) { return bar->_pBar; }
};

namespace {
void barTimerProc(HWND, UINT, std::uintptr_t id, DWORD)
{
    auto it = barTimers().find(id);
    if (it != barTimers().end())
        StatusBarAccess::tick(it->second);
}

// The bar is held through a guard: the window it is shown in may delete it first.
QStatusBar* qtBar(void* p)
{
    return p == nullptr ? nullptr : static_cast<QPointer<QStatusBar>*>(p)->data();
}

QLabel* itemLabel(QStatusBar* bar, const std::string& name)
{
    return bar == nullptr ? nullptr : bar->findChild<QLabel*>(QString::fromStdString(name));
}
} // namespace

StatusBar::StatusBar(Window* owner) : _pOwner(owner)
{
    auto* bar = new QStatusBar;
    bar->setSizeGripEnabled(false);
    // The window's widget paints only its client area, so the bar fills its own background with
    // the standard face colour and draws its texts in the standard text colour, whatever the window
    // shows above it.
    const QPalette standard = QApplication::palette();
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, standard.color(QPalette::Window));
    pal.setColor(QPalette::WindowText, standard.color(QPalette::WindowText));
    bar->setPalette(pal);
    bar->setAutoFillBackground(true);
    auto* area = new QLabel(bar);
    area->setObjectName(QStringLiteral("MessageArea"));
    bar->addWidget(area, 1);
    _pBar = new QPointer<QStatusBar>(bar);
    // The timer fires every 1000 ms and drives both the clock and the message timeout in Tick.
    _nTimer = SetTimer(nullptr, 0, 1000, &barTimerProc);
    barTimers()[_nTimer] = this;
}

StatusBar::~StatusBar()
{
    StatusBar::Destroy();
}

void StatusBar::Destroy()
{
    if (_pBar == nullptr)
        return;
    // Stops the timer and unregisters it first, so no tick reaches a bar that is being torn down.
    KillTimer(nullptr, _nTimer);
    barTimers().erase(_nTimer);
    if (_pOwner != nullptr && GetWindowStatusBar(*_pOwner) == this)
        SetWindowStatusBar(*_pOwner, nullptr);
    delete qtBar(_pBar);
    delete static_cast<QPointer<QStatusBar>*>(_pBar);
    _pBar = nullptr;
}

void StatusBar::SetMessage(const std::string& text, int kind)
{
    // Messages are accepted only once _lMessageListReady is set, and only for kinds 1 to 4, which
    // index _aLastText and _aMessages.
    if (!_lMessageListReady || kind < 1 || kind > 4)
        return;
    _aLastText[kind] = text;
    // A kind-1 text is shown even when blank; a blank text of a higher kind withdraws that kind
    // instead.
    const bool shown = kind == 1 || !isBlank(text);
    if (shown)
        _aMessages[kind] = text;
    // A kind below the one shown is stored but not displayed. For example, while kind 3 is shown,
    // a kind-2 text waits in _aMessages[2].
    if (kind >= _nCurrentKind) {
        if (shown) {
            SetText(text);
            _nCurrentKind = kind;
        } else {
            // Falls back to the highest kind at or below the current one that still holds a text,
            // or to an empty area.
            int k = _nCurrentKind;
            while (k > 0 && _aMessages[k].empty())
                --k;
            SetText(k > 0 ? _aMessages[k] : std::string());
            _nCurrentKind = k;
        }
        _nTimeOutCount = 0;
    }
    // The timeout is armed only for kinds 2 to 4 and only when TimeOut is at least 1.
    if (kind >= 2 && TimeOut >= 1)
        _lTimeOutOn = true;
}

void StatusBar::SetText(const std::string& text, const std::string& itemName)
{
    if (QLabel* l = itemLabel(qtBar(_pBar), itemName))
        l->setText(QString::fromStdString(text));
}

std::string StatusBar::GetText(const std::string& itemName) const
{
    const QLabel* l = itemLabel(qtBar(_pBar), itemName);
    return l == nullptr ? std::string() : l->text().toStdString();
}

void StatusBar::AddItem(const std::string& itemName, int width)
{
    QStatusBar* bar = qtBar(_pBar);
    // A name already used by a label in the bar is ignored.
    if (bar == nullptr || itemLabel(bar, itemName) != nullptr)
        return;
    auto* l = new QLabel(bar);
    l->setObjectName(QString::fromStdString(itemName));
    l->setMinimumWidth(width);
    bar->addPermanentWidget(l);
}

void StatusBar::DisplayTime(bool on)
{
    _lTime = on;
    if (on) {
        // Adds a 60-pixel clock item the first time and fills it at once, without waiting for the
        // next tick.
        AddItem("Time", 60);
        Tick();
    } else {
        SetText({}, "Time");
    }
}

void StatusBar::Tick()
{
    if (_lTime)
        SetText(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")).toStdString(), "Time");
    if (!_lTimeOutOn || TimeOut < 1)
        return;
    // Counts ticks since the count was last reset. With TimeOut 5, the text expires on the fifth
    // tick, about five seconds later.
    if (++_nTimeOutCount < TimeOut)
        return;
    // The shown text has timed out: the area falls back to the highest filed text below it.
    _lTimeOutOn = false;
    _nTimeOutCount = 0;
    if (_nCurrentKind >= 2) {
        // Kind-1 text never expires here, because only kinds 2 and above are cleared.
        _aMessages[_nCurrentKind].clear();
        int k = _nCurrentKind - 1;
        while (k > 0 && _aMessages[k].empty())
            --k;
        SetText(k > 0 ? _aMessages[k] : std::string());
        _nCurrentKind = k;
    }
}

void SetWindowStatusBar(Window& window, StatusBar* bar)
{
    WindowWidget* w = surfaceWidgetOf(window);
    // Any earlier mapping for this window is dropped, even when the new bar is null.
    windowStatusBars().erase(&window);
    if (w != nullptr)
        w->setStatusBar(nullptr);
    if (bar == nullptr || w == nullptr)
        return;
    windowStatusBars()[&window] = bar;
    w->setStatusBar(qtBar(StatusBarAccess::bar(bar)));
    const Window* key = &window;
    // At window destruction the mapping is removed only if it still points to this bar.
    window.Record()->onDestroy.push_back([key, bar]() {
        auto found = windowStatusBars().find(key);
        if (found != windowStatusBars().end() && found->second == bar)
            windowStatusBars().erase(found);
    });
}

StatusBar* GetWindowStatusBar(const Window& window)
{
    auto it = windowStatusBars().find(&window);
    return it == windowStatusBars().end() ? nullptr : it->second;
}
