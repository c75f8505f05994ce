// Open/save file dialog driven on a temporary folder: open, save, cancel, multiple selection, and
// names typed into its name field key by key.
#include "classlib/openSaveDialog.h"
#include "platform/gui/messageBox.h"
#include "tests/common/fileDialogTyping.h"
#include "tests/common/guardTime.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QSettings>
#include <QStandardItemModel>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class OpenSaveDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("mvk_classlib_dlg_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        for (const char* name : {"a.gsb", "b.gsb", "c.gsa"})
            std::ofstream(folder / name) << "x";
    }
    void TearDown() override
    {
        SetFileDialogDriver(nullptr);
        fs::remove_all(folder);
    }
    std::string path(const char* name) const { return (folder / name).string(); }
    std::string start() const { return folder.string() + "/."; }
    fs::path folder;
};

TEST_F(OpenSaveDialogTest, FlagsOfTheTwoModes)
{
    OpenSaveDialog open(nullptr, start(), true);
    EXPECT_TRUE(open.Flags() & OFN_FILEMUSTEXIST);
    EXPECT_FALSE(open.Flags() & OFN_HIDEREADONLY);
    OpenSaveDialog save(nullptr, start(), false);
    EXPECT_FALSE(save.Flags() & OFN_FILEMUSTEXIST);
    EXPECT_TRUE(save.Flags() & OFN_HIDEREADONLY);
    for (const OpenSaveDialog* d : {&open, &save}) {
        EXPECT_TRUE(d->Flags() & OFN_PATHMUSTEXIST);
        EXPECT_TRUE(d->Flags() & OFN_EXPLORER);
        EXPECT_TRUE(d->Flags() & OFN_ENABLESIZING);
    }
    OpenSaveDialog byDefault(nullptr, start());
    EXPECT_TRUE(byDefault.IsOpenDialog());
}

TEST_F(OpenSaveDialogTest, OpenReturnsAnExistingFileOnly)
{
    std::string seenFolder;
    SetFileDialogDriver([&](FileDialogView& v) {
        seenFolder = v.Directory();
        v.Choose({"fehlt.gsb"});
        v.Accept(); // refused: the file must exist
        if (v.IsOpen()) {
            v.Choose({"b.gsb"});
            v.Accept();
        }
    });
    OpenSaveDialog dialog(nullptr, start(), true);
    dialog.Caption("Morvaskel -- Datei");
    dialog.SetStyle(OFN_HIDEREADONLY, true);
    dialog.SetFilter({"*.gsb;*.gsa", "*.*"}, {"NTv2", "Alle"}, 1);
    dialog.InitialDirectory(folder.string());
    EXPECT_TRUE(dialog.Show());
    EXPECT_EQ(seenFolder, folder.string() + "/");
    EXPECT_EQ(dialog.FileName(), path("b.gsb"));
    EXPECT_FALSE(dialog.isMultiple());
    EXPECT_TRUE(dialog.Flags() & OFN_ENABLEHOOK);
}

TEST_F(OpenSaveDialogTest, SaveProposesANewFile)
{
    SetFileDialogDriver([](FileDialogView& v) {
        EXPECT_TRUE(v.IsSaveDialog());
        v.Accept(); // the proposed name
    });
    OpenSaveDialog dialog(nullptr, path("NTv2_a2b.gsb"), false);
    EXPECT_TRUE(dialog.Show());
    EXPECT_EQ(dialog.FileName(), path("NTv2_a2b.gsb"));
}

TEST_F(OpenSaveDialogTest, CancelGivesAnEmptyName)
{
    SetFileDialogDriver([](FileDialogView& v) { v.Reject(); });
    OpenSaveDialog dialog(nullptr, path("a.gsb"), true);
    dialog.SetFilter({"*.gsb", "*.*"}, {"NTv2", "Alle"}, 2);
    EXPECT_FALSE(dialog.Show());
    EXPECT_EQ(dialog.FileName(), "");
    EXPECT_EQ(dialog.FilterIndex(), 2);
    EXPECT_TRUE(dialog.Flags() & OFN_ENABLEHOOK);
}

TEST_F(OpenSaveDialogTest, MultipleSelection)
{
    SetFileDialogDriver([](FileDialogView& v) {
        v.Choose({"c.gsa", "a.gsb", "b.gsb"});
        v.Accept();
    });
    OpenSaveDialog dialog(nullptr, start(), true);
    dialog.SetStyle(OFN_ALLOWMULTISELECT, true);
    ASSERT_TRUE(dialog.Show());
    EXPECT_TRUE(dialog.isMultiple());
    EXPECT_EQ(dialog.FileNames(), (std::vector<std::string>{path("c.gsa"), path("a.gsb"), path("b.gsb")}));

    SetFileDialogDriver([](FileDialogView& v) {
        v.Choose({"a.gsb"});
        v.Accept();
    });
    OpenSaveDialog one(nullptr, start(), true);
    one.SetStyle(OFN_ALLOWMULTISELECT, true);
    ASSERT_TRUE(one.Show());
    EXPECT_FALSE(one.isMultiple());
    EXPECT_EQ(one.FileName(), path("a.gsb"));
}

// The user types into the name field, key by key, and presses Return: a typed name (a full path, or
// a name in the folder shown) is the file chosen. A folder typed is opened; anything that is not one
// acceptable file is refused with a warning and the dialog stays open (it is then cancelled here).
TEST_F(OpenSaveDialogTest, ATypedNameIsTheFileChosenOrRefusedWithTheDialogLeftOpen)
{
    fs::create_directories(folder / "deep");
    std::ofstream(folder / "deep" / "d.gsb") << "x";
    const std::string deep = (folder / "deep").string();
    struct Case {
        bool open;
        std::string typed;
        std::string chosen; // "" = not chosen
        std::string shown;  // the folder the dialog shows at the end
        bool warned;
    };
    const std::string here = folder.string() + "/";
    const Case cases[] = {
        {true, deep + "/d.gsb", deep + "/d.gsb", here, false},
        {true, "b.gsb", path("b.gsb"), here, false},
        {true, deep, "", deep + "/", false}, // the folder is opened
        {true, deep + "/fehlt.gsb", "", here, true},
        {true, "\"a.gsb\" \"b.gsb\"", "", here, true}, // one file is wanted
        {false, deep + "/neu.gsb", deep + "/neu.gsb", here, false},
        {false, here + "fehlt/neu.gsb", "", here, true},
    };
    std::vector<std::string> warnings;
    SetMessageBoxDriver([&](const MessageBoxRequest& r) {
        warnings.push_back(r.text);
        return IDOK;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        warnings.clear();
        std::string shown;
        SetFileDialogDriver([&](FileDialogView& v) {
            QFileDialog* dialog = nullptr;
            typeIntoFileDialog(c.typed, dialog);
            shown = v.Directory();
            if (v.IsOpen())
                v.Reject();
        });
        OpenSaveDialog dialog(nullptr, c.open ? start() : path("NTv2_a2b.gsb"), c.open);
        dialog.SetFilter({"*.gsb;*.gsa", "*.*"}, {"NTv2", "Alle"}, 1);
        dialog.InitialDirectory(folder.string());
        EXPECT_EQ(dialog.Show(), !c.chosen.empty());
        EXPECT_EQ(dialog.FileName(), c.chosen);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(warnings.size(), c.warned ? 1u : 0u);
    }
    SetMessageBoxDriver(nullptr);
    EXPECT_FALSE(fs::exists(folder / "deep" / "neu.gsb")); // choosing never creates the file
}

} // namespace

namespace {

// Types into the name field of the file or folder dialog that is open, key by key, and presses
// Return; then notes whether the dialog is still open and cancels it.
void tippe(const std::string& text, bool& offen)
{
    QFileDialog* dialog = nullptr;
    typeIntoFileDialog(text, dialog);
    ASSERT_NE(dialog, nullptr);
    offen = dialog->isVisible();
    if (offen)
        dialog->reject();
}

// The open file dialog (dialog) and its file list, switched to the detail view; null when either is
// missing.
QTreeView* detailList(QFileDialog*& dialog)
{
    dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    QTreeView* list = dialog != nullptr ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
    if (list != nullptr)
        dialog->setViewMode(QFileDialog::Detail);
    return list;
}

} // namespace

// Names typed that are not one acceptable choice -- several names, each of which would do alone,
// and paths through a folder that does not exist or through a file -- are refused in every file
// dialog of the program: the dialog stays open with one warning, and nothing is chosen.
TEST_F(OpenSaveDialogTest, EveryFileDialogRefusesSeveralNamesAndPathsThatLeadNowhere)
{
    for (const char* sub : {"deep", "deep2", "deep3"})
        fs::create_directories(folder / sub);
    const std::string here = folder.string() + "/";
    // Each dialog runs with a driver that types; it gives what it chose ("" for nothing).
    struct Dialog {
        const char* name;
        bool folderDialog;
        std::function<std::string()> run;
    };
    const Dialog dialogs[] = {
        {"open dialog", false,
         [&] {
             StandardFileDialog d(nullptr, start(), true);
             return d.Show() ? d.FileName() : std::string();
         }},
        {"save dialog", false,
         [&] {
             StandardFileDialog d(nullptr, path("neu.gsb"), false);
             return d.Show() ? d.FileName() : std::string();
         }},
        {"OpenSaveDialog, open", false,
         [&] {
             OpenSaveDialog d(nullptr, start(), true);
             d.SetFilter({"*.gsb;*.gsa", "*.*"}, {"NTv2", "Alle"}, 1);
             return d.Show() ? d.FileName() : std::string();
         }},
        {"OpenSaveDialog, save", false,
         [&] {
             OpenSaveDialog d(nullptr, path("neu.gsb"), false);
             d.SetFilter({"*.gsb;*.gsa", "*.*"}, {"NTv2", "Alle"}, 1);
             return d.Show() ? d.FileName() : std::string();
         }},
        {"folder dialog", true,
         [&] {
             StandardFolderDialog d(nullptr, "Ordner", folder.string());
             return d.Show() ? d.FolderName() : std::string();
         }},
    };
    // What is typed into a file dialog and into the folder dialog.
    const std::pair<std::string, std::string> typed[] = {
        {"\"a.gsb\" \"b.gsb\"", "\"deep\" \"deep2\""},
        {"\"a.gsb\" \"b.gsb\" \"c.gsa\"", "\"deep\" \"deep2\" \"deep3\""},
        {"\"" + here + "a.gsb\" \"" + here + "b.gsb\"", "\"" + here + "deep\" \"" + here + "deep2\""},
        {here + "fehlt/a.gsb", here + "fehlt/deep"},
        {"fehlt/a.gsb", "fehlt"},
        {here + "a.gsb/x.gsb", here + "a.gsb/deep"},
    };
    std::vector<std::string> warnings;
    SetMessageBoxDriver([&](const MessageBoxRequest& r) {
        warnings.push_back(r.text);
        return IDOK;
    });
    for (const Dialog& d : dialogs) {
        for (const auto& [toFile, toFolder] : typed) {
            const std::string text = d.folderDialog ? toFolder : toFile;
            SCOPED_TRACE(std::string(d.name) + ": " + text);
            warnings.clear();
            bool offen = false;
            SetFileDialogDriver([&](FileDialogView&) { tippe(text, offen); });
            EXPECT_EQ(d.run(), "");
            EXPECT_TRUE(offen) << "the dialog closed";
            EXPECT_EQ(warnings.size(), 1u);
        }
    }
    SetMessageBoxDriver(nullptr);
    EXPECT_FALSE(fs::exists(folder / "neu.gsb"));
}

// In the detail list a person reads every size, type and date whole: none is cut to fit its column,
// and the name column keeps room for the names.
TEST_F(OpenSaveDialogTest, TheDetailListShowsSizesTypesAndDatesWhole)
{
    std::ofstream(folder / "grid.gsb") << std::string(560, 'x');
    std::ofstream(folder / "notes.txt") << "text";
    bool seen = false;
    SetFileDialogDriver([&](FileDialogView& v) {
        QFileDialog* dialog = nullptr;
        QTreeView* list = detailList(dialog);
        ASSERT_NE(list, nullptr);
        dialog->resize(600, 400);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 5; }, wholeWin::kGuardMs));
        const QFontMetrics fm(list->font());
        const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        const QModelIndex root = list->rootIndex();
        // The texts that do not fit their columns; the columns are sized to them once the list has
        // laid them out.
        const auto cut = [&] {
            std::vector<std::string> found;
            for (int row = 0; row < list->model()->rowCount(root); ++row) {
                for (int column = 1; column < list->header()->count(); ++column) {
                    if (list->header()->isSectionHidden(column))
                        continue;
                    const QString text = list->model()->index(row, column, root).data().toString();
                    if (fm.horizontalAdvance(text) + margin > list->header()->sectionSize(column))
                        found.push_back(text.toStdString() + " in column " + std::to_string(column));
                }
            }
            return found;
        };
        (void)QTest::qWaitFor([&] { return cut().empty(); }, wholeWin::kGuardMs);
        EXPECT_EQ(cut(), std::vector<std::string>{});
        EXPECT_GE(list->header()->sectionSize(0), fm.horizontalAdvance(QStringLiteral("notes.txt")));
        seen = true;
        v.Reject();
    });
    {
        OpenSaveDialog dialog(nullptr, start(), true);
        dialog.SetFilter({"*.*"}, {"Alle"}, 1);
        EXPECT_FALSE(dialog.Show());
        EXPECT_TRUE(seen);
    }
    // What the toolkit keeps of the list for every program's file dialogs has columns a user can
    // size by hand, as the toolkit's own dialogs leave them.
    const QByteArray kept = QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
                                .value(QStringLiteral("FileDialog/treeViewHeader"))
                                .toByteArray();
    ASSERT_FALSE(kept.isEmpty());
    QStandardItemModel model(0, 4);
    QTreeView list;
    list.setModel(&model);
    ASSERT_TRUE(list.header()->restoreState(kept));
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(list.header()->sectionResizeMode(column), QHeaderView::Interactive) << column;
}

// A person who widens the dialog wants to read longer names: the width the list gains goes to the
// name column, and the size, type and date columns keep theirs; narrowed again, the name column
// gives the width back.
TEST_F(OpenSaveDialogTest, WideningTheDialogWidensTheNameColumnOnly)
{
    std::ofstream(folder / "grid.gsb") << std::string(560, 'x');
    bool seen = false;
    SetFileDialogDriver([&](FileDialogView& v) {
        QFileDialog* dialog = nullptr;
        QTreeView* list = detailList(dialog);
        ASSERT_NE(list, nullptr);
        QHeaderView* header = list->header();
        auto breiten = [&] {
            std::vector<int> b;
            for (int column = 0; column < header->count(); ++column)
                b.push_back(header->isSectionHidden(column) ? -1 : header->sectionSize(column));
            return b;
        };
        // The columns laid out for the list's width and for what it shows: every file's size, type
        // and date have come (the dialog learns them in the background, a busy machine late), each
        // of those columns has been sized to its texts, and the columns fill the list (the name
        // column stretches).
        const QFontMetrics fm(list->font());
        const int rand = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        auto ausgelegt = [&] {
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row)
                for (int column = 1; column < header->count(); ++column) {
                    if (header->isSectionHidden(column))
                        continue;
                    const QString text = list->model()->index(row, column, root).data().toString();
                    if (text.isEmpty() || fm.horizontalAdvance(text) + rand > header->sectionSize(column))
                        return false;
                }
            int summe = 0;
            for (const int b : breiten())
                summe += b > 0 ? b : 0;
            return summe == list->viewport()->width();
        };
        dialog->resize(600, 400);
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 4; }, wholeWin::kGuardMs));
        ASSERT_TRUE(QTest::qWaitFor(ausgelegt, wholeWin::kGuardMs));
        const std::vector<int> schmal = breiten();
        const int listeSchmal = list->viewport()->width();
        ASSERT_GE(schmal.size(), 4u);

        dialog->resize(900, 400);
        (void)QTest::qWaitFor([&] { return list->viewport()->width() != listeSchmal && ausgelegt(); }, wholeWin::kGuardMs);
        const std::vector<int> breit = breiten();
        const int zuwachs = list->viewport()->width() - listeSchmal;
        ASSERT_GT(zuwachs, 100) << "the list did not grow with the dialog";
        EXPECT_EQ(breit[0], schmal[0] + zuwachs) << "the name column";
        for (size_t column = 1; column < breit.size(); ++column)
            EXPECT_EQ(breit[column], schmal[column]) << "column " << column;

        dialog->resize(600, 400);
        (void)QTest::qWaitFor([&] { return list->viewport()->width() == listeSchmal && ausgelegt(); }, wholeWin::kGuardMs);
        EXPECT_EQ(breiten(), schmal);
        seen = true;
        v.Reject();
    });
    OpenSaveDialog dialog(nullptr, start(), true);
    dialog.SetFilter({"*.*"}, {"Alle"}, 1);
    EXPECT_FALSE(dialog.Show());
    EXPECT_TRUE(seen);
}
