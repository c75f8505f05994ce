// Menus, accelerators and the status bar.
#include "platform/gui/menu.h"
#include "platform/gui/application.h"
#include "platform/gui/controls.h"
#include "tests/common/guardTime.h"
#include "platform/gui/timerClock.h"
#include "platform/gui/window_qt.h"
#include "tests/common/realInput.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class Shell : public TopAppWindow
{
  public:
    Shell()
    {
        Commands().Add("PROBEENDEN", [this]() { log.push_back("proBeenden"); });
        Commands().Add("PRODRUCKEN", [this]() { log.push_back("proDrucken"); });
    }
    LRESULT Dispatch(Event& e) override
    {
        if (e.uMsg == WM_COMMAND && e.lParam == 0)
            log.push_back("command " + std::to_string(e.ItemID()) + " " + std::to_string(e.wParam >> 16));
        return TopAppWindow::Dispatch(e);
    }
    void StatusDescription(const std::string& text) override { log.push_back("status " + text); }
    std::vector<std::string> log;
};

// A bar with one popup: two items, a separator and a third item; Ctrl+B ends, Ctrl+P prints.
std::unique_ptr<Menu> makeMenu()
{
    auto bar = std::make_unique<Menu>();
    auto popup = std::make_unique<Menu>();
    popup->AppendItem(24502, HyperLabel{"PROBEENDEN", "", "", ""});
    popup->AppendItem(-1);
    popup->AppendItem(24504, HyperLabel{"PRODRUCKEN", "", "", ""});
    bar->AppendItem(std::move(popup), "");
    bar->RegisterItem(24501, HyperLabel{"MENUE1_1", "&Programm", "", ""}, bar->Handle(), 0);
    bar->RegisterItem(24502, HyperLabel{"PROBEENDEN", "&Beenden\tCtrl+B", "Beendet das Programm", ""});
    bar->RegisterItem(24504, HyperLabel{"PRODRUCKEN", "&Drucken\tCtrl+P", "Druckt", ""});
    const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'B', 24502}, {FVIRTKEY | FCONTROL, 'P', 24504}};
    bar->SetAccelerator(std::make_unique<Accelerator>(CreateAcceleratorTable(keys, 2)));
    return bar;
}

QAction* actionOf(Shell& shell, const char* text)
{
    QMenuBar* bar = surfaceWidgetOf(shell)->menuBar();
    for (QAction* top : bar->actions())
        if (top->menu() != nullptr)
            for (QAction* a : top->menu()->actions())
                if (a->text() == QString::fromUtf8(text))
                    return a;
    return nullptr;
}

TEST(MenuTest, ItemsRunTheirCommandsAndShowTheirState)
{
    Shell shell;
    std::unique_ptr<Menu> menu = makeMenu();
    SetWindowMenu(shell, menu.get());
    shell.Show();
    EXPECT_EQ(GetWindowMenu(shell), menu.get());
    QMenuBar* bar = surfaceWidgetOf(shell)->menuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->actions().at(0)->text(), QStringLiteral("&Programm"));
    // The client area starts below the menu bar.
    EXPECT_EQ(surfaceWidgetOf(shell)->clientRect().top(), bar->height());
    EXPECT_EQ(menu->GetHyperLabel(24502)->Description, "Beendet das Programm");
    EXPECT_EQ(menu->ItemText(24504), "&Drucken\tCtrl+P");

    QAction* ende = actionOf(shell, "&Beenden\tCtrl+B");
    ASSERT_NE(ende, nullptr);
    ende->trigger();
    EXPECT_EQ(shell.log, (std::vector<std::string>{"command 24502 0", "proBeenden"}));

    // Check marks and disabled states are the program's; a click does not toggle a mark.
    menu->CheckItem(24502);
    EXPECT_TRUE(ende->isChecked());
    ende->trigger();
    EXPECT_TRUE(ende->isChecked());
    EXPECT_TRUE(menu->IsChecked(24502));
    menu->UncheckItem(24502);
    EXPECT_FALSE(ende->isChecked());
    menu->DisableItem(24504);
    EXPECT_FALSE(actionOf(shell, "&Drucken\tCtrl+P")->isEnabled());
    EXPECT_FALSE(menu->IsEnabled(24504));
    menu->EnableItem(24504);
    EXPECT_TRUE(menu->IsEnabled(24504));
    // The popup title can be switched off too.
    menu->DisableItem(24501);
    EXPECT_FALSE(bar->actions().at(0)->isEnabled());

    // Attaching the menu again (after new captions) keeps the marks and states.
    menu->CheckItem(24504);
    menu->RegisterItem(24504, HyperLabel{"PRODRUCKEN", "&Print\tCtrl+P", "Prints", ""});
    SetWindowMenu(shell, menu.get());
    QAction* print = actionOf(shell, "&Print\tCtrl+P");
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->isChecked());
    EXPECT_FALSE(surfaceWidgetOf(shell)->menuBar()->actions().at(0)->isEnabled());
    menu->UncheckItem(24504);
    bar = surfaceWidgetOf(shell)->menuBar();

    // Hovering an item hands its description to the window.
    shell.log.clear();
    emit ende->hovered();
    EXPECT_EQ(shell.log, (std::vector<std::string>{"status Beendet das Programm"}));
    SetWindowMenu(shell, nullptr);
    EXPECT_EQ(GetWindowMenu(shell), nullptr);
    EXPECT_EQ(surfaceWidgetOf(shell)->clientRect().top(), 0);
}

TEST(MenuTest, AShortcutReachesItsCommandUnlessItsItemIsDisabled)
{
    Shell shell;
    std::unique_ptr<Menu> menu = makeMenu();
    SetWindowMenu(shell, menu.get());
    shell.Show();
    QWidget* w = widgetFromHwnd(shell.Handle());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, wholeWin::kGuardMs));
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(shell.log, (std::vector<std::string>{"command 24504 1", "proDrucken"}));
    shell.log.clear();
    menu->DisableItem(24504);
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(shell.log.empty());
    QTest::keyClick(w, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(shell.log, (std::vector<std::string>{"command 24502 1", "proBeenden"}));
    // The menu may go before its window.
    HACCEL table = menu->GetAccelerator()->Handle();
    menu.reset();
    EXPECT_EQ(GetWindowMenu(shell), nullptr);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));
}

TEST(MenuTest, TheStatusBarShowsTheHighestKindAndFallsBack)
{
    TimerClock::UseManual(true);
    Shell shell;
    StatusBar status(&shell);
    SetWindowStatusBar(shell, &status);
    shell.Show();
    EXPECT_EQ(GetWindowStatusBar(shell), &status);
    EXPECT_LT(surfaceWidgetOf(shell)->clientRect().bottom(), widgetFromHwnd(shell.Handle())->height() - 1);
    status.TimeOut = 2;
    status.ControlText("Knopf");
    EXPECT_EQ(status.GetText(), "Knopf");
    status.MenuText("Menü");
    EXPECT_EQ(status.GetText(), "Knopf"); // a lower kind does not replace a higher one
    EXPECT_EQ(status.MenuText(), "Menü");
    status.ErrorText("Fehler");
    EXPECT_EQ(status.GetText(), "Fehler");
    // The error times out after two seconds; the control text was filed, so it shows again.
    TimerClock::Advance(2000);
    EXPECT_EQ(status.GetText(), "Knopf");
    status.ControlText("  ");
    EXPECT_EQ(status.GetText(), "Knopf");
    status.AddItem("Datum", 80);
    status.SetText("12.12.2026", "Datum");
    EXPECT_EQ(status.GetText("Datum"), "12.12.2026");
    status.DisplayTime(true);
    EXPECT_EQ(status.GetText("Time").size(), 8u);
    // The window may be destroyed first.
    shell.Destroy();
    EXPECT_EQ(GetWindowStatusBar(shell), nullptr);
    status.SetText("x");
    TimerClock::UseManual(false);
}

TEST(MenuTest, TheStatusBarIsDrawnInTheFaceColourWhateverTheWindowPaints)
{
    Shell shell;
    shell.Background(RGB(0, 0, 0)); // a dark canvas must not show through the bar
    StatusBar status(&shell);
    SetWindowStatusBar(shell, &status);
    shell.Size(SIZE{400, 300});
    shell.Show();
    QCoreApplication::processEvents();
    QWidget* w = widgetFromHwnd(shell.Handle());
    const QImage picture = w->grab().toImage();
    const QRect canvas = surfaceWidgetOf(shell)->clientRect();
    const int barTop = canvas.bottom() + 1;
    ASSERT_GT(w->height() - barTop, 4);
    const QColor face = QApplication::palette().color(QPalette::Window);
    EXPECT_GT(face.lightness(), 160);
    // Sample the bar's middle row away from any item text.
    const int y = (barTop + w->height()) / 2;
    for (int x : {2, w->width() / 2, w->width() - 3})
        EXPECT_EQ(picture.pixelColor(x, y).rgb(), face.rgb()) << "x " << x;
    // Its message text is drawn in the normal text colour, dark on the light face.
    QWidget* area = w->findChild<QWidget*>(QStringLiteral("MessageArea"));
    ASSERT_NE(area, nullptr);
    EXPECT_LT(area->palette().color(QPalette::WindowText).lightness(), 100);
    shell.Destroy();
}

// A menu holds the keyboard while it is open, so a key typed in the moment it closes (an item chosen
// with Return or with its letter, and the user types on) is sent to the menu's window, which the
// toolkit destroys as it closes the menu. Read after that, the key reaches the window that has the
// keyboard now, here the line edit focused in the shell; the program's application object sees to
// it. The key is sent through the X server to the open menu's window before the menu closes, and read
// after.
TEST(MenuTest, KeysSentToAMenuAsItClosesReachTheFocusedControlUnderXvfb)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs on an X server (ctest -R platform_stray_keys_xcb)";
    int argc = 1;
    char name[] = "test_platform";
    char* argv[] = {name, nullptr};
    const App app(argc, argv);
    Shell shell;
    std::unique_ptr<Menu> menu = makeMenu();
    SetWindowMenu(shell, menu.get());
    SingleLineEdit edit(&shell, 101, POINT{10, 10}, SIZE{200, 24});
    shell.Show();
    QWidget* w = widgetFromHwnd(shell.Handle());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, wholeWin::kGuardMs));
    QWidget* field = widgetFromHwnd(edit.Handle());
    struct Case {
        std::vector<Qt::Key> closing; // the keys that choose an item and close the menu
        const char* command;
    };
    const Case cases[] = {{{Qt::Key_Down, Qt::Key_Return}, "proBeenden"}, {{Qt::Key_D}, "proDrucken"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        field->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }, wholeWin::kGuardMs));
        edit.TextValue("");
        shell.log.clear();
        QMenuBar* bar = surfaceWidgetOf(shell)->menuBar();
        QMenu* popup = bar->actions().at(0)->menu();
        bar->setActiveAction(bar->actions().at(0));
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }, wholeWin::kGuardMs));
        ASSERT_TRUE(xSendKey(static_cast<xcb_window_t>(popup->winId()), 'x'));
        for (const Qt::Key key : c.closing)
            QTest::keyClick(popup, key);
        ASSERT_FALSE(shell.log.empty()) << "no command ran";
        EXPECT_EQ(shell.log.back(), c.command);
        ASSERT_TRUE(popup->windowHandle() == nullptr || popup->windowHandle()->handle() == nullptr)
            << "the menu's window is still there";
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit.TextValue() == "x"; }, wholeWin::kGuardMs))
            << "the line edit holds \"" << edit.TextValue() << "\"";
    }
}

} // namespace
