// Showing the protocol file through the tools window's button: the user's viewer, else the program's
// own window (before the desktop's program, which may only say it was started).
#include "tests/common/guardTime.h"
#include "tests/common/realInput.h"
#include "tests/common/require.h"
#include "tests/tools/toolsTestSupport.h"
#include "tests/tools/toolsWindowFixture.h"
#include "tools/windowText.h"

#include "foundation/iniFunc.h"
#include "foundation/settings.h"
#include "platform/gui/handle_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWidget>

#include <sys/stat.h>

namespace {

using ToolsProtocolView = ToolsWindowTest;

// Counts the presses of one key that reach the application's objects.
class KeySeen : public QObject {
public:
    explicit KeySeen(int key) : _key(key) { qApp->installEventFilter(this); }
    ~KeySeen() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == _key)
            ++count;
        return QObject::eventFilter(object, event);
    }
    int count = 0;

private:
    int _key;
};

QPlainTextEdit* feldVon(TextFileBox* box)
{
    return qobject_cast<QPlainTextEdit*>(widgetFromHwnd(box->textControl()->Handle()));
}

// The viewer cannot be started: the program's window shows the file, read-only, from its first
// line, the field filling the window and scrolling through a long file; the desktop is not asked.
TEST_F(ToolsProtocolView, WithoutAViewerTheProgramsWindowShowsTheFile)
{
    ASSERT_TRUE(writeIniString("Config", "TextEditor", "mvk-no-such-viewer-program -r", userIniFile()));
    SetDesktopOpenHandler([this](const std::string& target) {
        opened.push_back(target);
        return false;
    });
    std::string text = "Gewählt: /daten/ä.gsb\r\n\r\n\r\n";
    for (int n = 1; n <= 200; ++n)
        text += "Zeile " + std::to_string(n) + "\r\n";
    writeFile(Protokoll::pfad(), text);

    tools->button("BUTEDITPROTODATEI")->Click();
    EXPECT_TRUE(opened.empty()) << "the desktop was asked";
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(state.goDlgMsg->statusFehler()); // no error box
    TextFileBox* box = tools->protokollFenster();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->IsVisible());
    EXPECT_EQ(box->Caption(), "Protocol file " + Protokoll::pfad());
    EXPECT_EQ(box->textControl()->TextValue(), text);
    QPlainTextEdit* feld = feldVon(box);
    ASSERT_NE(feld, nullptr);
    EXPECT_TRUE(feld->isVisible());
    EXPECT_TRUE(feld->isReadOnly());
    EXPECT_EQ(feld->geometry(), widgetFromHwnd(box->Handle())->contentsRect());
    EXPECT_EQ(feld->verticalScrollBar()->value(), 0);
    EXPECT_GT(feld->verticalScrollBar()->maximum(), 0);
    // The line a person sees at the top of the field.
    EXPECT_EQ(feld->cursorForPosition(QPoint(2, 2)).block().text().toStdString(), "Gewählt: /daten/ä.gsb");

    // The window follows a new size.
    box->CanvasSize(SIZE{300, 200});
    ProcessPendingMessages();
    EXPECT_EQ(feld->geometry(), widgetFromHwnd(box->Handle())->contentsRect());
    EXPECT_EQ(feld->size(), QSize(300, 200));

    // Showing again reads the file anew into the same window; closed, the next showing makes a
    // new one.
    writeFile(Protokoll::pfad(), "neu\r\n");
    tools->button("BUTEDITPROTODATEI")->Click();
    EXPECT_EQ(tools->protokollFenster(), box);
    EXPECT_EQ(box->textControl()->TextValue(), "neu\r\n");
    ASSERT_TRUE(box->EndWindow());
    ProcessPendingMessages();
    tools->button("BUTEDITPROTODATEI")->Click();
    ASSERT_NE(tools->protokollFenster(), nullptr);
    EXPECT_TRUE(tools->protokollFenster()->IsVisible());
    EXPECT_EQ(tools->protokollFenster()->textControl()->TextValue(), "neu\r\n");
    EXPECT_FALSE(state.goDlgMsg->statusFehler()); // no error box
}

// The program's window comes before the desktop, which is not asked. No file: window text 19, and
// no window.
TEST_F(ToolsProtocolView, TheProgramsWindowComesBeforeTheDesktopAndAMissingFileIsReported)
{
    writeFile(Protokoll::pfad(), "x\r\n");
    tools->button("BUTEDITPROTODATEI")->Click();
    EXPECT_TRUE(opened.empty());
    ASSERT_NE(tools->protokollFenster(), nullptr);
    EXPECT_EQ(tools->protokollFenster()->textControl()->TextValue(), "x\r\n");
    ASSERT_TRUE(tools->protokollFenster()->EndWindow());
    ProcessPendingMessages();

    ::unlink(Protokoll::pfad().c_str());
    tools->button("BUTEDITPROTODATEI")->Click();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(state.goDlgMsg->statusFehler());
    EXPECT_EQ(fehlerText(), fensterText(tools->aTexte(), 19));
}

// What is no ordinary file at the name (here a pipe without a writer, which a blocking open would
// wait on for ever) is not shown: the error box gives window text 19 and the reason, no window
// opens, and the desktop is not asked.
TEST_F(ToolsProtocolView, APipeAtTheNameIsNamedWithItsReasonAndNotShown)
{
    ASSERT_EQ(::mkfifo(Protokoll::pfad().c_str(), 0600), 0);
    tools->button("BUTEDITPROTODATEI")->Click();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(tools->protokollFenster() == nullptr || !tools->protokollFenster()->IsVisible());
    EXPECT_TRUE(state.goDlgMsg->statusFehler());
    EXPECT_EQ(fehlerText(), fensterText(tools->aTexte(), 19) +
                                "\r\nWhat stands at the name of the protocol file is no ordinary file (a device, a "
                                "pipe or a socket); it is not shown.");
}

// The program's window shown through the button, with the keyboard in its text field.
QPlainTextEdit* zeigeFenster(DtaCalcTools& tools)
{
    writeFile(Protokoll::pfad(), "Zeile 1\r\nZeile 2\r\n");
    tools.button("BUTEDITPROTODATEI")->Click();
    TextFileBox* box = tools.protokollFenster();
    return box == nullptr || !box->IsVisible() ? nullptr : feldVon(box);
}

// Escape closes the window from its text field, as its close box would; the keys the field uses
// (moving through the text) and letters, which a read-only field refuses, leave it open.
TEST_F(ToolsProtocolView, EscapeClosesTheProgramsWindow)
{
    QPlainTextEdit* feld = zeigeFenster(*tools);
    ASSERT_NE(feld, nullptr);
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_PageDown, Qt::Key_End, Qt::Key_A, Qt::Key_Return}) {
        QTest::keyClick(feld, key);
        ProcessPendingMessages();
        ASSERT_TRUE(tools->protokollFenster()->IsValid()) << "closed by key " << key;
    }
    EXPECT_EQ(tools->protokollFenster()->textControl()->TextValue(), "Zeile 1\r\nZeile 2\r\n");

    QPointer<QWidget> fenster = widgetFromHwnd(tools->protokollFenster()->Handle());
    QTest::keyClick(feld, Qt::Key_Escape);
    EXPECT_FALSE(tools->protokollFenster()->IsValid());
    ProcessPendingMessages();
    QTest::qWait(0);
    EXPECT_TRUE(fenster.isNull() || !fenster->isVisible());
    // Shown again, it comes back.
    ASSERT_NE(zeigeFenster(*tools), nullptr);
}

// The same through the keyboard of the X server under a window manager (twm, which frames the window
// with a caption of its own): the window shown has the keyboard, and Escape closes it.
TEST_F(ToolsProtocolView, EscapeClosesTheProgramsWindowUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R tools_keyboard_xvfb)";
    MVK_REQUIRE(mvkHaveProgram("xdotool"), "xdotool");
    QPlainTextEdit* feld = zeigeFenster(*tools);
    ASSERT_NE(feld, nullptr);
    QPointer<QWidget> fenster = feld->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(fenster.data(), wholeWin::kGuardMs))
        << "the window shown did not get the keyboard";
    ASSERT_TRUE(QTest::qWaitFor([&] { return feld->hasFocus(); }, wholeWin::kGuardMs));

    // Page Down, once the field has had it, leaves the window open.
    KeySeen seen(Qt::Key_PageDown);
    ASSERT_TRUE(xKey(QStringLiteral("Next")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen.count > 0; }, wholeWin::kGuardMs)) << "Page Down never came";
    ProcessPendingMessages();
    ASSERT_TRUE(tools->protokollFenster()->IsValid()) << "closed by Page Down";
    ASSERT_TRUE(xKey(QStringLiteral("Escape")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tools->protokollFenster()->IsValid(); }, wholeWin::kGuardMs))
        << "Escape left the window open";
    EXPECT_TRUE(QTest::qWaitFor([&] { return fenster.isNull() || !fenster->isVisible(); }, wholeWin::kGuardMs));
}

} // namespace
