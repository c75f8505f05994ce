// Standard dialogs driven on a temporary folder, printing to PDF, the help viewer, the desktop
// open handler and the screen configuration.
#include "platform/gui/application.h"
#include "platform/gui/helpDisplay.h"
#include "platform/gui/standardButtonText.h"
#include "platform/gui/printing_qt.h"
#include "platform/gui/screen.h"
#include "platform/gui/shellOpen.h"
#include "platform/gui/standardDialogs.h"
#include "platform/gui/window_qt.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QCompleter>
#include <QWindow>
#include <QApplication>

#include <gtest/gtest.h>
#include "tests/common/fileDialogTyping.h"
#include "tests/common/guardTime.h"
#include "tests/common/freshProcess.h"
#include "tests/common/require.h"
#include "tests/common/mountNamespace.h"
#include "tests/common/realInput.h"

#include "platform/sys/files.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

class DialogTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString() + "/";
        touch(dir.filePath("a.gsb"));
        touch(dir.filePath("b.gsa"));
        touch(dir.filePath("c.txt"));
        QDir(dir.path()).mkdir("sub");
    }
    void TearDown() override { SetFileDialogDriver(nullptr); }
    QTemporaryDir dir;
    std::string folder;
};

TEST_F(DialogTest, OpenDialogReturnsTheChosenExistingFile)
{
    std::string seenFolder;
    std::string seenCaption;
    std::vector<std::string> seenFilters;
    std::string seenFilter;
    SetFileDialogDriver([&](FileDialogView& view) {
        seenFolder = view.Directory();
        seenCaption = view.Caption();
        seenFilters = view.Filters();
        seenFilter = view.SelectedFilter();
        EXPECT_FALSE(view.IsSaveDialog());
        view.Choose({"a.gsb"});
        view.Accept();
    });
    StandardFileDialog dialog(nullptr, folder + ".", true);
    dialog.Caption("NTv2-Datei");
    // A description naming its patterns shows them once.
    dialog.SetFilter({"*.gsb;*.gsa", "*.*"}, {"NTv2 (*.gsb, *.gsa)", "Alle"}, 1);
    dialog.InitialDirectory(folder);
    EXPECT_TRUE(dialog.Flags() & OFN_FILEMUSTEXIST);
    EXPECT_TRUE(dialog.Show());
    EXPECT_EQ(seenFolder, folder);
    EXPECT_EQ(seenCaption, "NTv2-Datei");
    EXPECT_EQ(dialog.FileName(), folder + "a.gsb");
    EXPECT_EQ(dialog.FilterIndex(), 1);
    // "*.*" lists every file, also names without a dot.
    EXPECT_EQ(seenFilters, (std::vector<std::string>{"NTv2 (*.gsb *.gsa)", "Alle (*)"}));
    EXPECT_EQ(seenFilter, "NTv2 (*.gsb *.gsa)");
}

// The toolkit's file dialog speaks the system's language, as its buttons' and warnings' texts do:
// under a German system its labels are the toolkit's German ones once the application object is made.
// Run in a fresh process of this test program whose environment names German as the system's language.
TEST_F(DialogTest, TheToolkitsDialogsSpeakTheSystemsLanguage)
{
    if (freshrun::inFreshRun("MVK_SYSTEM_GERMAN_RUN")) {
        int argc = 1;
        char name[] = "test_platform";
        char* argv[] = {name, nullptr};
        App app(argc, argv);
        const QString german = QString::fromStdString(StandardDialogText("QFileDialog", "Look in:", "de"));
        ASSERT_NE(german, QStringLiteral("Look in:")) << "the toolkit's German translation is missing";
        QString shown;
        SetFileDialogDriver([&](FileDialogView& view) {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"));
            ASSERT_NE(label, nullptr);
            shown = label->text();
            view.Reject();
        });
        StandardFileDialog dialog(nullptr, folder + ".", true);
        EXPECT_FALSE(dialog.Show());
        EXPECT_EQ(shown, german);
        return;
    }
    freshrun::runThisTestInAFreshProcess(
        "MVK_SYSTEM_GERMAN_RUN", {{"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANGUAGE", nullptr}, {"LANG", "de_DE.UTF-8"}});
}

TEST_F(DialogTest, CancelAndMissingFilesGiveNoName)
{
    SetFileDialogDriver([](FileDialogView& view) { view.Reject(); });
    StandardFileDialog cancelled(nullptr, folder + "a.gsb", true);
    EXPECT_FALSE(cancelled.Show());
    EXPECT_EQ(cancelled.FileName(), "");

    // An open dialog does not accept a file that is not there; the user then cancels.
    bool stillOpen = false;
    SetFileDialogDriver([&](FileDialogView& view) {
        view.Choose({"fehlt.gsb"});
        view.Accept();
        stillOpen = view.IsOpen();
        view.Reject();
    });
    StandardFileDialog missing(nullptr, folder + ".", true);
    EXPECT_FALSE(missing.Show());
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(missing.FileName(), "");
}

TEST_F(DialogTest, TheHelpButtonCallsHelpAndLeavesTheDialogOpen)
{
    struct WithHelp : StandardFileDialog {
        using StandardFileDialog::StandardFileDialog;
        int helps = 0;
        void Help() override { ++helps; }
    };
    bool pressed = true;
    bool stillOpen = false;
    SetFileDialogDriver([&](FileDialogView& view) {
        pressed = view.PressHelp();
        stillOpen = view.IsOpen();
        view.Choose({"a.gsb"});
        view.Accept();
    });
    WithHelp plain(nullptr, folder + ".", true);
    EXPECT_TRUE(plain.Show());
    EXPECT_FALSE(pressed); // no help button unless asked for
    EXPECT_EQ(plain.helps, 0);

    WithHelp helped(nullptr, folder + ".", true);
    helped.SetStyle(OFN_SHOWHELP);
    EXPECT_TRUE(helped.Show());
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(helped.helps, 1);
    EXPECT_EQ(helped.FileName(), folder + "a.gsb");
}

TEST_F(DialogTest, MultipleSelectionAndSaveMode)
{
    SetFileDialogDriver([](FileDialogView& view) {
        view.Choose({"a.gsb", "b.gsa"});
        view.Accept();
    });
    StandardFileDialog multi(nullptr, folder + ".", true);
    multi.SetStyle(OFN_ALLOWMULTISELECT);
    EXPECT_TRUE(multi.Show());
    std::vector<std::string> names = multi.FileNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{folder + "a.gsb", folder + "b.gsa"}));

    // A save dialog proposes its name and returns a file that need not exist.
    std::string proposed;
    SetFileDialogDriver([&](FileDialogView& view) {
        EXPECT_TRUE(view.IsSaveDialog());
        view.Accept();
    });
    StandardFileDialog save(nullptr, folder + "NTv2_a2b.gsb", false);
    EXPECT_TRUE(save.Flags() & OFN_HIDEREADONLY);
    EXPECT_FALSE(save.Flags() & OFN_FILEMUSTEXIST);
    EXPECT_TRUE(save.Show());
    EXPECT_EQ(save.FileName(), folder + "NTv2_a2b.gsb");
}

TEST_F(DialogTest, FolderDialogReturnsTheFolderWithItsSeparator)
{
    SetFileDialogDriver([&](FileDialogView& view) {
        EXPECT_TRUE(view.IsFolderDialog());
        EXPECT_EQ(view.Directory(), folder);
        view.Choose({folder + "sub"});
        view.Accept();
    });
    StandardFolderDialog dialog(nullptr, "Ordner", folder);
    EXPECT_TRUE(dialog.Show());
    EXPECT_EQ(dialog.FolderName(), folder + "sub/");
}

// The user types a folder into the folder dialog's name field, key by key, and presses Return: the
// folder typed is the folder chosen. A name that is no existing folder, or several names, are
// refused (the dialog gives nothing back), never replaced by another folder such as "/" or the
// first of the names.
TEST_F(DialogTest, AFolderTypedIntoTheFolderDialogIsTheFolderChosen)
{
    QDir(dir.path()).mkpath("deep/grids");
    struct Case {
        std::string typed;
        std::string chosen; // "" = refused
    };
    const Case cases[] = {
        {folder + "deep/grids", folder + "deep/grids/"},
        {folder + "deep/grids/", folder + "deep/grids/"},
        {"sub", folder + "sub/"}, // relative to the folder shown
        {folder + "missing", ""},
        {folder + "a.gsb", ""},
        {"\"sub\"", folder + "sub/"},            // one quoted name, as a click in the list gives it
        {"\"sub\" \"deep\"", ""},              // several names are no one folder: not the first
        {"\"" + folder + "deep\" \"sub\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        SetFileDialogDriver([&](FileDialogView&) {
            QFileDialog* typedInto = nullptr;
            typeIntoFileDialog(c.typed, typedInto, [](QFileDialog* dialog) {
                // A refusal may come as a box of the dialog's own; whatever stays open is cancelled.
                QTimer::singleShot(300, dialog, [dialog] {
                    if (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box != dialog)
                        box->close();
                    QTimer::singleShot(100, dialog, [dialog] {
                        if (dialog->isVisible())
                            dialog->reject();
                    });
                });
            });
        });
        StandardFolderDialog dialog(nullptr, "Ordner", folder);
        const bool shown = dialog.Show();
        EXPECT_EQ(shown, !c.chosen.empty());
        EXPECT_EQ(dialog.FolderName(), c.chosen);
    }
}

// The name field's completion list holds the keyboard while it is open, so a key typed in the
// moment it closes is sent to the list's window. Read after the list has closed (its window
// destroyed), the key reaches the dialog as if typed there: a letter goes into the name field, Return
// accepts the dialog. The key is sent through the X server to the open list's window, and the list is
// closed, as the toolkit closes it where it takes the dialog as left, before the toolkit reads the key.
TEST_F(DialogTest, KeysSentToTheCompletionListAsItClosesReachTheFileDialogUnderXvfb)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs on an X server (ctest -R platform_stray_keys_xcb)";
    touch(dir.filePath("gitter.gsb"));
    struct Case {
        const char* typed;
        xcb_keysym_t key;
        bool accepts; // else the dialog stays open with the key in the field
    };
    const Case cases[] = {{"gitter.gs", 'b', false}, {"gitter.gsb", 0xff0d /* Return */, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        bool sent = false;
        bool closed = false;
        std::string field;
        SetFileDialogDriver([&](FileDialogView& view) {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            auto* edit = dialog != nullptr ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            QWidget* list = edit != nullptr && edit->completer() != nullptr ? edit->completer()->popup() : nullptr;
            // The dialog reads the folder on a thread of its own; the list completes only names it has
            // read, and shows only as keys are typed: the keys wait until the dialog lists the folder.
            auto* files = dialog != nullptr ? dialog->findChild<QAbstractItemView*>(QStringLiteral("listView")) : nullptr;
            const auto folderRead = [&] {
                return files != nullptr && files->model() != nullptr && files->model()->rowCount(files->rootIndex()) > 0;
            };
            if (list != nullptr && QTest::qWaitForWindowActive(dialog, wholeWin::kGuardMs) &&
                QTest::qWaitFor(folderRead, wholeWin::kGuardMs)) {
                edit->setFocus();
                QTest::keyClicks(edit, QString::fromUtf8(c.typed));
                if (QTest::qWaitFor([&] { return list->isVisible(); }, wholeWin::kGuardMs)) {
                    sent = xSendKey(static_cast<xcb_window_t>(list->winId()), c.key);
                    list->close();
                    EXPECT_TRUE(list->windowHandle() == nullptr || list->windowHandle()->handle() == nullptr)
                        << "the list's window is still there";
                    (void)QTest::qWaitFor([&] { return !view.IsOpen() || edit->text() != QString::fromUtf8(c.typed); },
                                          wholeWin::kGuardMs);
                }
                closed = !view.IsOpen();
                field = edit->text().toStdString();
            }
            if (view.IsOpen())
                view.Reject();
        });
        StandardFileDialog dialog(nullptr, folder + ".", true);
        const bool shown = dialog.Show();
        ASSERT_TRUE(sent) << "no key sent to the completion list";
        EXPECT_EQ(closed, c.accepts);
        EXPECT_EQ(shown, c.accepts);
        if (c.accepts)
            EXPECT_EQ(dialog.FileName(), folder + "gitter.gsb");
        else
            EXPECT_EQ(field, "gitter.gsb");
    }
}

TEST(StandardDialogs, ColourAndFontDialogsThroughTheirDrivers)
{
    SetColorDialogDriver([](COLORREF& c) {
        EXPECT_EQ(c, RGB(1, 2, 3));
        c = RGB(200, 100, 50);
        return true;
    });
    StandardColorDialog colour(nullptr, RGB(1, 2, 3));
    EXPECT_TRUE(colour.Show());
    EXPECT_EQ(colour.Color(), RGB(200, 100, 50));
    SetColorDialogDriver([](COLORREF&) { return false; });
    StandardColorDialog cancelled(nullptr, RGB(1, 2, 3));
    EXPECT_FALSE(cancelled.Show());
    EXPECT_EQ(cancelled.Color(), RGB(1, 2, 3));
    SetColorDialogDriver(nullptr);

    SetFontDialogDriver([](Font& f) {
        f = Font("Courier New", 40, true);
        return true;
    });
    StandardFontDialog font(nullptr, Font("Arial", 8));
    font.SizeLimits(6, 24);
    EXPECT_TRUE(font.Show());
    EXPECT_EQ(font.ChosenFont().lfFaceName, "Courier New");
    EXPECT_EQ(font.ChosenFont().PointSize(), 24);
    EXPECT_TRUE(font.ChosenFont().Bold());
    SetFontDialogDriver(nullptr);
}

// Prints two pages with a text each and a black square on the first.
class TwoPages : public Printer
{
  public:
    using Printer::Printer;
    bool PrinterExpose(Event& page) override
    {
        pages.push_back(page.ExposedArea());
        SetFont(Font("Arial", 12, true));
        TextPrint("Seite " + std::to_string(PageNo()), POINT{100, 100});
        if (PageNo() == 1) {
            QPainter* p = printerPainter(*this);
            EXPECT_NE(p, nullptr);
            if (p != nullptr)
                p->fillRect(QRect(600, 600, 600, 600), Qt::black);
        }
        return PageNo() < 2;
    }
    std::vector<RECT> pages;
};

TEST(Printing, APrintJobWritesItsPagesToAPdfFile)
{
    QTemporaryDir dir;
    const std::string pdf = dir.filePath("seiten.pdf").toStdString();
    PrintingDevice device("PDF,PDF," + pdf);
    ASSERT_TRUE(device.IsValid());
    EXPECT_TRUE(device.IsPdf());
    EXPECT_EQ(device.Port(), pdf);
    TwoPages job("Ergebnis", &device);
    ASSERT_TRUE(job.IsValid());
    EXPECT_TRUE(job.Start());
    ASSERT_EQ(job.pages.size(), 2u);
    // A4 portrait at 600 dpi: the printable area is most of 4961 x 7016 pixels.
    EXPECT_GT(job.pages[0].right, 4000);
    EXPECT_GT(job.pages[0].bottom, 6000);
    EXPECT_GT(job.pages[0].bottom, job.pages[0].right);
    EXPECT_TRUE(QFile::exists(QString::fromStdString(pdf)));
    MVK_REQUIRE(mvkHaveProgram("pdfinfo"), "pdfinfo (poppler-utils)");
    {
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
        ASSERT_TRUE(info.waitForFinished(wholeWin::kGuardMs));
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QRegularExpression(QStringLiteral("Pages:\\s+2")))) << out.toStdString();
    }

    // Landscape pages are wider than high.
    device.Orientation = DMORIENT_LANDSCAPE;
    TwoPages wide("quer", &device);
    EXPECT_TRUE(wide.Start());
    EXPECT_GT(wide.pages[0].right, wide.pages[0].bottom);
}

namespace {

// One page with one line of text.
class OnePage : public Printer
{
  public:
    using Printer::Printer;
    bool PrinterExpose(Event&) override
    {
        SetFont(Font("Arial", 12, true));
        TextPrint(JobName(), POINT{300, 300});
        return false;
    }
};

// The output of a poppler tool on the file; empty when the tool is missing (a failure in CI).
QString poppler(const QString& tool, const QStringList& args)
{
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
        if (qgetenv("CI") == "true")
            ADD_FAILURE() << tool.toStdString() << " (poppler-utils) is missing";
        return {};
    }
    QProcess p;
    p.start(tool, args);
    EXPECT_TRUE(p.waitForFinished(wholeWin::kGuardMs));
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Several jobs of one output run into a PDF file: one file, every job's pages in the order printed.
// Without a run each job writes the file anew.
TEST(Printing, JobsOfOneRunGoIntoOnePdfInOrder)
{
    QTemporaryDir dir;
    const std::string pdf = dir.filePath("lauf.pdf").toStdString();
    PrintingDevice device("PDF,PDF," + pdf);
    {
        PrintRun run;
        for (const char* name : {"Analyse", "Gitterkarte", "Verschiebungen"}) {
            OnePage job(name, &device);
            EXPECT_TRUE(job.Start()) << name;
            job.Destroy();
        }
        TwoPages two("Zwei", &device);
        EXPECT_TRUE(two.Start());
        PrintRun inner; // does not nest: the outer run keeps the file open
        EXPECT_TRUE(inner.Finish());
        two.Destroy();
        EXPECT_TRUE(run.Finish());
    }
    const QString info = poppler(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)});
    const QString text = poppler(QStringLiteral("pdftotext"), {QString::fromStdString(pdf), QStringLiteral("-")});
    if (info.isEmpty())
        GTEST_SKIP() << "pdfinfo/pdftotext (poppler-utils) missing";
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+5")))) << info.toStdString();
    const QStringList order = {QStringLiteral("Analyse"), QStringLiteral("Gitterkarte"), QStringLiteral("Verschiebungen"),
                               QStringLiteral("Seite 1"), QStringLiteral("Seite 2")};
    qsizetype at = -1;
    for (const QString& t : order) {
        const qsizetype next = text.indexOf(t, at + 1);
        EXPECT_GT(next, at) << t.toStdString() << " in\n" << text.toStdString();
        at = std::max(at, next);
    }
    EXPECT_EQ(text.count(QChar('\f')), 5) << text.toStdString();

    // Outside a run the next job replaces the file.
    OnePage alone("Allein", &device);
    EXPECT_TRUE(alone.Start());
    alone.Destroy();
    EXPECT_TRUE(poppler(QStringLiteral("pdfinfo"), {QString::fromStdString(pdf)})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1"))));

    // A file that cannot be written fails the run, and names the file.
    const std::string weg = dir.filePath("fehlt/lauf.pdf").toStdString();
    PrintingDevice nowhere("PDF,PDF," + weg);
    PrintRun failing;
    OnePage lost("Weg", &nowhere);
    EXPECT_TRUE(lost.Start());
    lost.Destroy();
    EXPECT_FALSE(failing.Finish());
    EXPECT_EQ(PdfNotSaved(), weg);
    EXPECT_EQ(LastWriteFault(), WriteFault::Failed);
    // A run without any PDF job has nothing to report.
    PrintRun empty;
    EXPECT_TRUE(empty.Finish());
}

namespace {

// The files in memory the process holds open now (memfd_create's, as /proc/self/fd shows them).
int memoryFiles()
{
    DIR* fds = ::opendir("/proc/self/fd");
    if (fds == nullptr)
        return -1;
    int count = 0;
    while (const struct dirent* fd = ::readdir(fds)) {
        char target[256] = {};
        const std::string link = std::string("/proc/self/fd/") + fd->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target).rfind("/memfd:", 0) == 0)
            ++count;
    }
    ::closedir(fds);
    return count;
}

// One page; counts the files in memory the process holds while the page is drawn.
class CountingPage : public OnePage
{
  public:
    using OnePage::OnePage;
    bool PrinterExpose(Event& page) override
    {
        whilePrinting = memoryFiles();
        return OnePage::PrinterExpose(page);
    }
    int whilePrinting = -1;
};

} // namespace

// PdfNotSaved() names the PDF file of the last job or run only: after a run whose PDF file was not
// saved, a later job or run (on a printer the system does not have, or into a PDF file that is
// saved) names none, so a printer's failure is never told as that file's. The file in memory a PDF
// job prints into goes with the job, saved or not.
TEST(Printing, ANotSavedPdfIsNamedByItsOwnJobOrRunOnly)
{
    QTemporaryDir dir;
    const std::string saved = dir.filePath("gespeichert.pdf").toStdString();
    const std::string lost = dir.filePath("fehlt/weg.pdf").toStdString();
    PrintingDevice savedPdf("PDF,PDF," + saved);
    PrintingDevice lostPdf("PDF,PDF," + lost);
    PrintingDevice noPrinter("Kein Drucker,CUPS,Kein Drucker");
    ASSERT_FALSE(noPrinter.IsValid());
    const int before = memoryFiles();
    ASSERT_GE(before, 0);

    struct Row {
        const char* later;
        std::function<bool()> print; // the later job or run: whether it printed
        bool printed;
    };
    const std::vector<Row> rows = {
        {"a job on a printer the system does not have",
         [&] {
             OnePage job("Drucker", &noPrinter);
             return job.Start();
         },
         false},
        {"a run whose only job, on such a printer, is not started",
         [&] {
             PrintRun run;
             OnePage job("Drucker", &noPrinter);
             return job.IsValid() && job.Start() && run.Finish();
         },
         false},
        {"a job into a PDF file that is saved",
         [&] {
             CountingPage job("Gespeichert", &savedPdf);
             const bool printed = job.Start();
             EXPECT_GT(job.whilePrinting, before) << "no file in memory while the job prints";
             return printed;
         },
         true},
        {"a run into a PDF file that is saved",
         [&] {
             PrintRun run;
             OnePage job("Gespeichert", &savedPdf);
             const bool started = job.Start();
             job.Destroy();
             return run.Finish() && started;
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.later);
        for (const bool imLauf : {false, true}) {
            std::optional<PrintRun> run;
            if (imLauf)
                run.emplace();
            CountingPage job("Weg", &lostPdf);
            const bool printed = job.Start() && (!run || run->Finish());
            EXPECT_GT(job.whilePrinting, before) << "no file in memory while the job prints";
            job.Destroy();
            run.reset();
            EXPECT_FALSE(printed);
            EXPECT_EQ(PdfNotSaved(), lost) << (imLauf ? "in a run" : "alone");
            EXPECT_EQ(memoryFiles(), before) << "the file in memory of a job whose PDF was not saved stays open";
        }
        EXPECT_EQ(row.print(), row.printed);
        EXPECT_EQ(PdfNotSaved(), "") << "an earlier run's PDF file is named as this one's";
        EXPECT_EQ(memoryFiles(), before) << "the file in memory stays open after its job";
    }
}

// A PDF file is saved as the program's other files are. An old file at its name stays whole where
// the new one does not fit on the disk, no part of the new one is left, and the reason is told; a
// link another user put at the name, in a sticky folder anyone may write (as /tmp), is not gone
// through, whatever the system's own protection of links is set to.
TEST(Printing, APdfIsSavedAsTheProgramsOtherFilesAre)
{
    MVK_REQUIRE(::geteuid() == 0, "root's right to mount a small file system and to give a link to another user");
    const struct passwd* other = ::getpwnam("nobody");
    MVK_REQUIRE(other != nullptr, "the user nobody");
    QTemporaryDir dir;
    const std::string klein = dir.filePath("klein").toStdString();
    filesystems::SmallDisk disk(klein);
    if (!disk.mounted() && !filesystems::rootIsAMountPoint())
        GTEST_SKIP() << disk.why();
    MVK_REQUIRE(disk.mounted(), "a small tmpfs: " + disk.why());
    const std::string karte = klein + "/karte.pdf";
    const std::string alt = "%PDF-1.4 the old map\n" + std::string(3000, '%') + "\n";
    {
        QFile f(QString::fromStdString(karte));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(alt.data(), static_cast<qint64>(alt.size())), static_cast<qint64>(alt.size()));
    }
    ASSERT_TRUE(disk.fill());
    const auto inhalt = [](const std::string& file) {
        QFile f(QString::fromStdString(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(not readable)");
    };
    const auto namen = [&] {
        QStringList n = QDir(QString::fromStdString(klein)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        n.sort();
        return n.join(QLatin1Char(' ')).toStdString();
    };
    PrintingDevice voll("PDF,PDF," + karte);
    for (const bool imLauf : {false, true}) {
        std::optional<PrintRun> lauf;
        if (imLauf)
            lauf.emplace();
        TwoPages job("Karte", &voll);
        const bool gedruckt = job.Start() && (!lauf || lauf->Finish());
        job.Destroy();
        EXPECT_FALSE(gedruckt) << (imLauf ? "in a run" : "alone");
        EXPECT_EQ(inhalt(karte), alt) << (imLauf ? "in a run" : "alone");
        EXPECT_EQ(namen(), "filler karte.pdf");
        EXPECT_EQ(LastWriteFaultText(), "The file cannot be written: No space left on device.");
    }

    const std::string offen = dir.filePath("offen").toStdString();
    const std::string meins = dir.filePath("meins.txt").toStdString();
    ASSERT_EQ(::mkdir(offen.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(offen.c_str(), 01777), 0);
    {
        QFile f(QString::fromStdString(meins));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("root's own file");
    }
    const std::string verknuepfung = offen + "/druck.pdf";
    ASSERT_EQ(::symlink(meins.c_str(), verknuepfung.c_str()), 0);
    ASSERT_EQ(::lchown(verknuepfung.c_str(), other->pw_uid, other->pw_gid), 0);
    PrintingDevice fremd("PDF,PDF," + verknuepfung);
    TwoPages job("Karte", &fremd);
    EXPECT_FALSE(job.Start());
    job.Destroy();
    EXPECT_EQ(LastWriteFault(), WriteFault::LinkRefused);
    EXPECT_EQ(inhalt(meins), "root's own file");
}

TEST(Printing, SetupAndValidity)
{
    // Without a printer the set-up asks for the PDF file under the caption it was given.
    {
        std::string shown;
        SetFileDialogDriver([&](FileDialogView& v) {
            shown = v.Caption();
            v.Reject();
        });
        PrintingDevice pdf("PDF,PDF,");
        pdf.SetupCaption = "Morvaskel -- Printer setup";
        EXPECT_FALSE(pdf.Setup());
        SetFileDialogDriver(nullptr);
        EXPECT_EQ(shown, "Morvaskel -- Printer setup");
    }
    PrintingDevice device("PDF,PDF,");
    TwoPages job("x", &device);
    EXPECT_FALSE(job.IsValid()); // no file chosen yet
    EXPECT_FALSE(job.Start());
    // A cancelled set-up leaves the device as it was; a confirmed one keeps the choice.
    SetPrinterSetupDriver([](PrintingDevice& d) {
        d.Orientation = DMORIENT_LANDSCAPE;
        d.PdfFile("/tmp/egal.pdf");
        return false;
    });
    EXPECT_FALSE(device.Setup());
    EXPECT_EQ(device.Orientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(device.Port(), "");
    SetPrinterSetupDriver([](PrintingDevice& d) {
        d.Orientation = DMORIENT_LANDSCAPE;
        d.PdfFile("/tmp/gewaehlt.pdf");
        return true;
    });
    EXPECT_TRUE(device.Setup());
    EXPECT_EQ(device.Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(device.Port(), "/tmp/gewaehlt.pdf");
    SetPrinterSetupDriver(nullptr);
    // A named printer the system does not have is not valid.
    EXPECT_FALSE(PrintingDevice("GibtEsNicht,CUPS,GibtEsNicht").IsValid());
    // A PDF file in a folder that does not exist is reported as a failure.
    PrintingDevice nowhere("PDF,PDF,/nonexistent-folder/x.pdf");
    TwoPages lost("x", &nowhere);
    EXPECT_FALSE(lost.Start());
}

TEST(Help, RequestsReachTheSinkOrTheViewer)
{
    QTemporaryDir dir;
    const QString html = dir.filePath("morvaskel_d.html");
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><head><title>Hilfe</title></head><body><p>Start</p><a "
            "name=\"a_morvaskel\"></a><h1>Morvaskel</h1></body></html>");
    f.close();

    std::vector<std::string> requests;
    SetHelpViewerSink([&](const std::string& file, const std::string& keyword) {
        requests.push_back(file + "#" + keyword);
    });
    HelpDisplay help(dir.filePath("morvaskel_d.chm").toStdString());
    EXPECT_TRUE(help.IsValid());
    EXPECT_TRUE(help.Show("a_morvaskel"));
    EXPECT_EQ(requests, (std::vector<std::string>{html.toStdString() + "#a_morvaskel"}));
    SetHelpViewerSink(nullptr);

    EXPECT_TRUE(help.Show("a_morvaskel"));
    EXPECT_TRUE(help.IsVisible());
    // Esc closes the viewer; the next request shows it again.
    QWidget* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QTextBrowser"))
            viewer = w;
    ASSERT_NE(viewer, nullptr);
    QTest::keyClick(viewer, Qt::Key_Escape);
    EXPECT_FALSE(help.IsVisible());
    EXPECT_TRUE(help.Show("a_morvaskel"));
    EXPECT_TRUE(help.IsVisible());
    help.Destroy();
    EXPECT_FALSE(help.IsVisible());
    HelpDisplay missing("/nonexistent/morvaskel_e.chm");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_FALSE(missing.Show("a_morvaskel"));
}

TEST(DesktopOpen, TargetsGoToTheHandler)
{
    std::vector<std::string> opened;
    SetDesktopOpenHandler([&](const std::string& t) {
        opened.push_back(t);
        return true;
    });
    EXPECT_TRUE(DesktopOpen("https://www.morvaskel.example/ntv2.html"));
    EXPECT_TRUE(DesktopOpen("mailto:info@morvaskel.example"));
    EXPECT_FALSE(DesktopOpen(""));
    EXPECT_EQ(opened.size(), 2u);
    SetDesktopOpenHandler(nullptr);
    EXPECT_FALSE(DesktopOpen("/nonexistent/file.txt"));
}

TEST(Screen, TheConfigurationSeamReplacesTheScreens)
{
    EXPECT_EQ(PrimaryScreenArea().right, 1280);
    EXPECT_EQ(PrimaryScreenArea().bottom, 1024);
    SetScreenConfiguration({RECT{0, 0, 800, 600}, RECT{800, 0, 1600, 900}});
    EXPECT_EQ(MonitorCount(), 2);
    EXPECT_EQ(VirtualScreenArea().right, 1600);
    EXPECT_EQ(VirtualScreenArea().bottom, 900);
    TopAppWindow w;
    w.Origin(POINT{10, 0});
    const QRect frame = widgetFromHwnd(w.Handle())->frameGeometry();
    EXPECT_EQ(frame.bottom(), 600 - 1);
    SetScreenConfiguration({});
    EXPECT_EQ(MonitorCount(), 1);
}

} // namespace

#include "platform/gui/messageBox.h"
#include "platform/sys/sound.h"

namespace {

TEST(MessageBoxes, AQuestionBeepsWhoeverAnswersIt)
{
    std::vector<std::string> sounds;
    SetSoundSink([&](const std::string& name) {
        sounds.push_back(name);
        return true;
    });
    SetMessageBoxDriver([](const MessageBoxRequest& r) { return (r.type & 0x0F) == MB_YESNO ? IDYES : IDOK; });
    struct Case
    {
        UINT type;
        bool beeps;
    };
    const Case cases[] = {
        {MB_YESNO | MB_ICONQUESTION, true},   {MB_YESNOCANCEL | MB_ICONQUESTION, true},
        {MB_OK | MB_ICONQUESTION, true},      {MB_YESNO, false},
        {MB_OK | MB_ICONEXCLAMATION, false},  {MB_OK | MB_ICONASTERISK, false},
    };
    for (const Case& c : cases) {
        sounds.clear();
        TextBox(nullptr, "t", "Sure?", c.type).Show();
        EXPECT_EQ(sounds, c.beeps ? std::vector<std::string>{"SystemQuestion"} : std::vector<std::string>{})
            << "type " << c.type;
    }
    sounds.clear();
    EXPECT_EQ(TextBox(nullptr, "t", "Sure?", MB_YESNO | MB_ICONQUESTION).Show(), IDYES);
    ErrorBox(nullptr, "Broken").Show();
    InfoBox(nullptr, "t", "Fine").Show();
    EXPECT_EQ(sounds, std::vector<std::string>{"SystemQuestion"});
    SetMessageBoxDriver(nullptr);
    SetSoundSink(nullptr);
}

} // namespace
