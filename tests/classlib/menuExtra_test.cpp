// Table-driven menu: row completion, ids, accelerators, hot keys of the three modes, states across
// caption sets, and a shortcut reaching its command.
#include "classlib/menuExtra.h"
#include "tests/common/guardTime.h"

#include "platform/gui/window_qt.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each command appends to log, so a test can see which command a key or menu reached and how
// often.
class Shell : public TopAppWindow {
public:
    Shell()
    {
        Commands().Add("PROBEENDEN", [this] { log.push_back("proBeenden"); });
        Commands().Add("PRODRUCKEN", [this] { log.push_back("proDrucken"); });
    }
    std::vector<std::string> log;
};

// Three popups, numbered 0 to 2, each followed by its items; rows 1 and 3 carry key codes 80 and
// 66 with flag 8 and the key texts Ctrl+P and Ctrl+B, and row 8 has key 112 with no flag and F1.
std::shared_ptr<MenueZeilen> shellRows()
{
    auto rows = std::make_shared<MenueZeilen>();
    rows->push_back(MenueZeile::popup("MENUE1_1", "DATEI", 0));
    rows->push_back(MenueZeile::item("MENUE1_1_1", "PRODRUCKEN", false, false, 80, 8, std::string("Ctrl+P")));
    rows->push_back(MenueZeile::separator());
    rows->push_back(MenueZeile::item("MENUE1_1_9", "PROBEENDEN", false, false, 66, 8, std::string("Ctrl+B")));
    rows->push_back(MenueZeile::popup("MENUE1_2", "DRUCKEN", 1));
    rows->push_back(MenueZeile::item("MENUE1_2_1", "PROFENSTER"));
    rows->push_back(MenueZeile::item("MENUE1_2_2", "PROFARBE"));
    rows->push_back(MenueZeile::popup("MENUE1_3", "HILFE", 2));
    rows->push_back(MenueZeile::item("MENUE1_3_1", "HILINHALT", false, false, 112, std::nullopt, std::string("F1")));
    return rows;
}

// Each description is "Beschreibung " plus the caption; AShortcut and mode-two tests read it back
// through GetHyperLabel.
MenueTextSatz captions(std::vector<std::string> texts)
{
    MenueTextSatz set;
    for (std::string& t : texts)
        set.push_back(MenueText{t, "Beschreibung " + t});
    return set;
}

TEST(MenuExtra, RowsAreCompletedAndGetFixedIds)
{
    auto rows = shellRows();
    MenueZeile empty; // an empty row becomes a separator
    empty.cEvent = "XYZ";
    empty.lChecked = true;
    // Inserted at index 2, so the original separator moves to row 3 and the Beenden item moves to
    // row 4.
    rows->insert(rows->begin() + 2, empty);
    (*rows)[1].nPicture = -3; // a bitmap picture without a bitmap name is dropped
    Shell shell;
    MenuExtra menu(&shell, rows);
    // The constructor completes rows in place through the shared table, so the changes are read
    // from rows itself.
    const MenueZeile& sep = (*rows)[2];
    EXPECT_TRUE(sep.lSeparator);
    EXPECT_EQ(sep.cEvent, "DUMMY");
    EXPECT_FALSE(sep.lChecked);
    EXPECT_FALSE(sep.nPopup || sep.nKey || sep.nKeyFlags || sep.cKeyText || sep.nPicture);
    EXPECT_FALSE((*rows)[1].nPicture.has_value());
    EXPECT_EQ(menu.toolBar(), nullptr);
    // Ids are 24501 plus the row index and -1 for separators: row 4 gives 24505, which sucheItem
    // also finds for MENUE1_1_9.
    EXPECT_EQ(menu.ids()[0], 24501);
    EXPECT_EQ(menu.ids()[2], -1);
    EXPECT_EQ(menu.ids()[3], -1);
    EXPECT_EQ(menu.ids()[4], 24505); // counting by row number after separators
    EXPECT_EQ(menu.sucheItem("MENUE1_1_9"), 24505);
    EXPECT_EQ(menu.sucheItem("NIX"), -1);
    EXPECT_EQ(GetWindowMenu(shell), &menu); // attached at once without caption sets
}

TEST(MenuExtra, AcceleratorsUseTheFirstRowOfTheirKeyAndStopAfterTwenty)
{
    auto rows = std::make_shared<MenueZeilen>();
    rows->push_back(MenueZeile::popup("P", "POP", 0));
    for (int i = 0; i < 22; ++i)
        rows->push_back(MenueZeile::item("K" + std::to_string(i), "CMD", false, false, 65 + i, 8,
                                         std::string("Ctrl+") + char('A' + i)));
    rows->push_back(MenueZeile::item("K0", "CMD", false, false, 90, 8)); // same key symbol as row 2
    Shell shell;
    // One caption set is given, of rows->size() entries, each "x".
    MenuExtra menu(&shell, rows, 1, {MenueTextSatz(rows->size(), MenueText{"x"})});
    ASSERT_NE(menu.accelHandle(), nullptr);
    ASSERT_NE(menu.GetAccelerator(), nullptr);
    EXPECT_EQ(menu.GetAccelerator()->Handle(), menu.accelHandle());
    // The 21st accelerator row still shows its key text.
    EXPECT_EQ(menu.ItemText(menu.ids()[21]), "x\tCtrl+U");
}

TEST(MenuExtra, HotKeysModeTwoReserveFirstLetters)
{
    auto rows = shellRows();
    Shell shell;
    // The seventh argument, 2, is the hot-key mode; the captions come later through spracheArray.
    MenuExtra menu(&shell, rows, 0, {}, std::nullopt, std::nullopt, 2);
    MenueTextSatz set = captions({"Datei", "&Drucken", "", "Beenden", "Drucken", "Fenster", "Farbe", "Hilfe", "Inhalt"});
    menu.spracheArray(set);
    const MenueTextSatz& applied = menu.textSaetze()[0];
    EXPECT_EQ(applied[0][0], "&Datei");
    // At the top level D is already taken by Datei, so the Drucken popup gets r; Hilfe keeps its
    // own first letter.
    EXPECT_EQ(applied[4][0], "D&rucken");
    EXPECT_EQ(applied[7][0], "&Hilfe");
    EXPECT_EQ(applied[1][0], "&Drucken"); // the mark is removed first, then d is free in its popup
    EXPECT_EQ(applied[3][0], "&Beenden");
    EXPECT_EQ(applied[5][0], "&Fenster");
    // In the second popup F goes to Fenster first, so Farbe gets its next letter, a.
    EXPECT_EQ(applied[6][0], "F&arbe");
    // Id 24502 is row 1; its caption and key text are joined by a tab.
    EXPECT_EQ(menu.ItemText(24502), "&Drucken\tCtrl+P");
    EXPECT_EQ(menu.GetHyperLabel(24502)->Description, "Beschreibung &Drucken");
    EXPECT_EQ(menu.GetHyperLabel(24502)->NameSym, "PRODRUCKEN");
    EXPECT_EQ(GetWindowMenu(shell), &menu);
}

TEST(MenuExtra, HotKeysModeOneKeepsValidMarks)
{
    auto rows = std::make_shared<MenueZeilen>();
    rows->push_back(MenueZeile::popup("A", "A", 0));
    rows->push_back(MenueZeile::item("A1", "X"));
    rows->push_back(MenueZeile::item("A2", "X"));
    rows->push_back(MenueZeile::item("A3", "X"));
    rows->push_back(MenueZeile::item("A4", "X"));
    rows->push_back(MenueZeile::popup("B", "B", 1));
    Shell shell;
    MenuExtra menu(&shell, rows, 1,
                   {MenueTextSatz{{"&Programm"}, {"A&&B"}, {"-"}, {"xxx"}, {"Über"}, {"&Protokoll"}}});
    const MenueTextSatz& t = menu.textSaetze()[0];
    EXPECT_EQ(t[0][0], "&Programm");
    // P is already marked in Programm at the same level, so Protokoll's mark moves to r; "A&&B"
    // comes out as "&AB".
    EXPECT_EQ(t[5][0], "P&rotokoll");
    EXPECT_EQ(t[1][0], "&AB");
    EXPECT_EQ(t[2][0], "-");
    EXPECT_EQ(t[3][0], "&xxx");
    EXPECT_EQ(t[4][0], "&Über"); // accented letters are selectable
    EXPECT_EQ(menu.hotKeyModus(), 1);
}

TEST(MenuExtra, HotKeysModeZeroRemovesMarks)
{
    auto rows = shellRows();
    Shell shell;
    MenuExtra menu(&shell, rows, 1,
                   {captions({"&Datei", "&Drucken", "", "Bee&nden", "Drucken", "Fenster", "Farbe", "Hilfe", "Inhalt"})},
                   std::nullopt, std::nullopt, 0);
    const MenueTextSatz& t = menu.textSaetze()[0];
    EXPECT_EQ(t[0][0], "Datei");
    EXPECT_EQ(t[3][0], "Beenden");
    EXPECT_EQ(t[4][0], "Drucken");
}

TEST(MenuExtra, AllTakenCaptionGetsNoMark)
{
    auto rows = std::make_shared<MenueZeilen>();
    rows->push_back(MenueZeile::popup("A", "A", 0));
    rows->push_back(MenueZeile::item("A1", "X"));
    rows->push_back(MenueZeile::item("A2", "X"));
    rows->push_back(MenueZeile::item("A3", "X"));
    Shell shell;
    // Mode 2 is used; in "ab!" both a and b are taken by the earlier items, so it gets no mark at
    // all.
    MenuExtra menu(&shell, rows, 1, {MenueTextSatz{{"Pop"}, {"ab"}, {"ba"}, {"ab!"}}}, std::nullopt, std::nullopt, 2);
    const MenueTextSatz& t = menu.textSaetze()[0];
    EXPECT_EQ(t[1][0], "&ab");
    EXPECT_EQ(t[2][0], "&ba");
    EXPECT_EQ(t[3][0], "ab!");
}

TEST(MenuExtra, StatesLiveInTheTableAndSurviveANewCaptionSet)
{
    auto rows = shellRows();
    Shell shell;
    const MenueTextSatz german = captions({"Datei", "Drucken", "", "Beenden", "Druck", "Fenster", "Farbe", "Hilfe", "Inhalt"});
    const MenueTextSatz english = captions({"File", "Print", "", "Exit", "Print", "Window", "Colour", "Help", "Contents"});
    MenuExtra menu(&shell, rows, 1, {german, english}, std::nullopt, std::nullopt, 2);
    // checkItem returns the menu, so calls chain; the state is written into the row, as lChecked
    // on row 5 shows.
    menu.checkItem("MENUE1_2_1").disableItem("MENUE1_2_2");
    EXPECT_TRUE(menu.isChecked("MENUE1_2_1"));
    EXPECT_TRUE((*rows)[5].lChecked);
    EXPECT_TRUE(menu.IsChecked(24506));
    EXPECT_FALSE(menu.IsEnabled(24507));
    // Sets are counted from 1, so 2 is the English set; row 5 (id 24506) becomes "&Window" and
    // keeps its check and disabled state.
    menu.sprache(2);
    EXPECT_EQ(menu.ItemText(24506), "&Window");
    EXPECT_TRUE(menu.IsChecked(24506));
    EXPECT_FALSE(menu.IsEnabled(24507));
    menu.uncheckItem("MENUE1_2_1");
    EXPECT_FALSE(menu.IsChecked(24506));
    EXPECT_FALSE(menu.isChecked("MENUE1_2_1"));
    EXPECT_FALSE(menu.isChecked("NIX"));
    menu.sprache(3); // out of range: nothing
    EXPECT_EQ(menu.ItemText(24506), "&Window");

    // Disabling everything and enabling again also enables a row disabled on its own before.
    menu.disableAllItems();
    EXPECT_FALSE(menu.IsEnabled(24502));
    EXPECT_TRUE(menu.isDisabled("MENUE1_1"));
    menu.enableAllItems();
    EXPECT_TRUE(menu.IsEnabled(24507));
    EXPECT_FALSE(menu.isDisabled("MENUE1_2_2"));

    // spracheArray leaves only its one set.
    menu.spracheArray(german);
    EXPECT_EQ(menu.textSaetze().size(), 1u);
}

TEST(MenuExtra, AShortcutReachesItsCommand)
{
    auto rows = shellRows();
    Shell shell;
    MenuExtra menu(&shell, rows, 1,
                   {captions({"Datei", "Drucken", "", "Beenden", "Druck", "Fenster", "Farbe", "Hilfe", "Inhalt"})});
    shell.Show();
    QWidget* w = widgetFromHwnd(shell.Handle());
    w->activateWindow();
    // Key clicks go to the active window, so the test waits up to the guard time for activation
    // before typing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, wholeWin::kGuardMs));
    QTest::keyClick(w, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(shell.log, (std::vector<std::string>{"proBeenden"}));
    menu.disableItem("MENUE1_1_9");
    // Disabling the item also disables its accelerator: the log keeps one entry, while Ctrl+P
    // still runs its command.
    QTest::keyClick(w, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(shell.log.size(), 1u);
    QTest::keyClick(w, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(shell.log.back(), "proDrucken");
}

TEST(MenuExtra, AnAcceleratorOfARepeatedKeySymbolRunsTheFirstRow)
{
    auto rows = std::make_shared<MenueZeilen>();
    rows->push_back(MenueZeile::popup("P", "DATEI", 0));
    rows->push_back(MenueZeile::item("DOPPELT", "PRODRUCKEN"));
    // Both items are named DOPPELT, and only the second carries Ctrl+B, yet the first row's
    // PRODRUCKEN is expected to run.
    rows->push_back(MenueZeile::item("DOPPELT", "PROBEENDEN", false, false, 66, 8, std::string("Ctrl+B")));
    Shell shell;
    MenuExtra menu(&shell, rows, 1, {MenueTextSatz{{"Datei"}, {"Drucken"}, {"Beenden"}}});
    shell.Show();
    QWidget* w = widgetFromHwnd(shell.Handle());
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, wholeWin::kGuardMs));
    QTest::keyClick(w, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(shell.log, (std::vector<std::string>{"proDrucken"}));
}

TEST(MenuExtra, ToolBarOfPictureRows)
{
    auto rows = shellRows();
    (*rows)[1].nPicture = 7;
    (*rows)[5].nPicture = -2;
    Shell shell;
    // The sixth argument, the bitmap name, is what makes a toolbar; without it toolBar() is null,
    // as the first test shows.
    MenuExtra menu(&shell, rows, 0, {}, std::nullopt, std::string("bmpTools"));
    ASSERT_NE(menu.toolBar(), nullptr);
    const auto& b = menu.toolBar()->Buttons();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].nButtonId, 7);
    EXPECT_EQ(b[1].nButtonId, 0); // separator before the second popup's buttons
    // Row 5, with picture -2, gives the button id 133 and bitmap picture 2; row 1, with picture 7,
    // gives the button id 7.
    EXPECT_EQ(b[2].nButtonId, 133);
    EXPECT_EQ(b[2].nBitmapPicture, 2);
    // Checking a menu row also shows its toolbar button as clicked.
    menu.checkItem("MENUE1_1_1");
    EXPECT_TRUE(menu.toolBar()->Buttons()[0].lClicked);
}

} // namespace
