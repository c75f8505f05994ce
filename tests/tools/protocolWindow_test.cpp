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
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The text field lays out a line as a whole: a line longer than kZeileZeigen characters reaches the
// window broken into lines of that length (never inside a character), under a note in the session's
// language; lines up to that length, whatever their line ends, are shown as the file holds them,
// with no note. A file larger than the window is given (here a sparse one, read as NUL bytes with no
// line end) has both notes at the top.
TEST_F(ToolsProtocolView, LinesTooLongForTheFieldAreShownBrokenUnderANote)
{
    // 2,502 characters: the 1,000th is the two-byte "ä".
    const std::string a999(999, 'a');
    const std::string lang = a999 + "äöü" + std::string(1500, 'b');
    const std::string gebrochen = a999 + "ä\r\nöü" + std::string(998, 'b') + "\r\n" + std::string(502, 'b');
    const std::string genau(1000, 'z');
    const std::string englisch = "[Lines longer than 1000 characters are shown broken into lines of 1000 characters.]";
    const std::string deutsch =
        "[Zeilen mit mehr als 1000 Zeichen werden in Zeilen zu je 1000 Zeichen umbrochen gezeigt.]";
    struct Fall {
        const char* was;
        const char* sprache;
        std::string datei, gezeigt;
    };
    const Fall faelle[] = {
        {"a long line between short ones", "eng", "kurz\r\n" + lang + "\r\nende\r\n",
         englisch + "\r\n\r\nkurz\r\n" + gebrochen + "\r\nende\r\n"},
        {"the same in German", "ger", "kurz\r\n" + lang + "\r\nende\r\n",
         deutsch + "\r\n\r\nkurz\r\n" + gebrochen + "\r\nende\r\n"},
        {"a long last line without a line end", "eng", lang, englisch + "\r\n\r\n" + gebrochen},
        {"a long line after a line ended by CR alone", "eng", "kurz\r" + lang,
         englisch + "\r\n\r\nkurz\r\n" + gebrochen},
        {"lines of 1000 characters, with any line end", "eng", genau + "\r\n" + genau + "\n" + genau + "\r" + genau,
         genau + "\r\n" + genau + "\r\n" + genau + "\r\n" + genau},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.was);
        state.gcSprache = fall.sprache;
        writeFile(Protokoll::pfad(), fall.datei);
        tools->button("BUTEDITPROTODATEI")->Click();
        TextFileBox* box = tools->protokollFenster();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(box->IsVisible());
        EXPECT_EQ(box->textControl()->TextValue(), fall.gezeigt);
        QPlainTextEdit* feld = feldVon(box);
        ASSERT_NE(feld, nullptr);
        EXPECT_EQ(feld->cursorForPosition(QPoint(2, 2)).block().text().toStdString(),
                  fall.gezeigt.substr(0, fall.gezeigt.find('\r')));
    }
    EXPECT_FALSE(state.goDlgMsg->statusFehler());

    state.gcSprache = "eng";
    const int fd = ::open(Protokoll::pfad().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{5} << 20), 0);
    ::close(fd);
    std::string nullen;
    for (size_t n = 0; n < kProtokollZeigen / 1000; ++n)
        nullen += std::string(1000, '\0') + "\r\n";
    nullen += std::string(kProtokollZeigen % 1000, '\0');
    tools->button("BUTEDITPROTODATEI")->Click();
    TextFileBox* box = tools->protokollFenster();
    ASSERT_NE(box, nullptr);
    const std::string text = box->textControl()->TextValue();
    EXPECT_TRUE(text == "[The file is too large to show whole: it holds 5242880 bytes; only its first 4194304 bytes "
                        "are shown.]\r\n" +
                            englisch + "\r\n\r\n" + nullen)
        << text.substr(0, 400);
    QPlainTextEdit* feld = feldVon(box);
    ASSERT_NE(feld, nullptr);
    const QTextBlock oben = feld->cursorForPosition(QPoint(2, 2)).block();
    EXPECT_EQ(oben.text().toStdString().substr(0, 39), "[The file is too large to show whole: i");
    EXPECT_EQ(oben.next().text().toStdString(), englisch);
}

// After the program's window was given a file of one line of 4 MiB it goes on answering: an event
// posted after the showing is handled, the keys that move through the text reach the field, and
// Escape closes the window.
TEST_F(ToolsProtocolView, TheWindowAnswersAfterShowingALineOfFourMiB)
{
    std::string zeile(kProtokollZeigen, 'x');
    for (size_t i = 0; i < zeile.size(); i += 9)
        zeile[i] = ' ';
    writeFile(Protokoll::pfad(), zeile);
    tools->button("BUTEDITPROTODATEI")->Click();
    TextFileBox* box = tools->protokollFenster();
    ASSERT_NE(box, nullptr);
    QPlainTextEdit* feld = feldVon(box);
    ASSERT_NE(feld, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(feld->window(), wholeWin::kGuardMs));
    EXPECT_EQ(feld->cursorForPosition(QPoint(2, 2)).block().text().toStdString(),
              "[Lines longer than 1000 characters are shown broken into lines of 1000 characters.]");

    for (Qt::Key key : {Qt::Key_End, Qt::Key_PageUp, Qt::Key_Home}) {
        QTest::keyClick(feld, key);
        QObject empfaenger;
        bool erreicht = false;
        QMetaObject::invokeMethod(&empfaenger, [&] { erreicht = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&] { return erreicht; }, wholeWin::kGuardMs)) << "key " << key;
    }
    // End shows the line's last part at the foot of the field.
    QTest::keyClick(feld, Qt::Key_End);
    ProcessPendingMessages();
    EXPECT_GT(feld->verticalScrollBar()->value(), 0);
    EXPECT_EQ(feld->verticalScrollBar()->value(), feld->verticalScrollBar()->maximum());
    EXPECT_EQ(feld->cursorForPosition(QPoint(2, feld->viewport()->height() - 4)).block().text().toStdString(),
              zeile.substr(zeile.size() / 1000 * 1000));
    QTest::keyClick(feld, Qt::Key_Escape);
    EXPECT_FALSE(tools->protokollFenster()->IsValid());
}

// Showing the protocol again while it has not changed leaves the text in the field as it is (it is
// not laid out anew), scrolled where the user left it; a changed file is shown anew.
TEST_F(ToolsProtocolView, ShowingAnUnchangedFileAgainKeepsTheFieldAsItIs)
{
    std::string text;
    for (int n = 1; n <= 300; ++n)
        text += "Zeile " + std::to_string(n) + "\r\n";
    writeFile(Protokoll::pfad(), text);
    tools->button("BUTEDITPROTODATEI")->Click();
    TextFileBox* box = tools->protokollFenster();
    ASSERT_NE(box, nullptr);
    QPlainTextEdit* feld = feldVon(box);
    ASSERT_NE(feld, nullptr);
    feld->verticalScrollBar()->setValue(100);
    QSignalSpy neu(feld, &QPlainTextEdit::textChanged);

    tools->button("BUTEDITPROTODATEI")->Click();
    EXPECT_EQ(tools->protokollFenster(), box);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_EQ(neu.count(), 0) << "the same text was set again";
    EXPECT_EQ(feld->verticalScrollBar()->value(), 100);
    EXPECT_EQ(box->textControl()->TextValue(), text);

    writeFile(Protokoll::pfad(), text + "Zeile 301\r\n");
    tools->button("BUTEDITPROTODATEI")->Click();
    EXPECT_EQ(neu.count(), 1);
    EXPECT_EQ(box->textControl()->TextValue(), text + "Zeile 301\r\n");
    EXPECT_EQ(feld->verticalScrollBar()->value(), 0);
}

// The program's window comes before the desktop, which is not asked. No file, or no protocol folder:
// window text 19 with the reason and what to do, and no window.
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
    EXPECT_EQ(fehlerText(), fensterText(tools->aTexte(), 19) +
                                "\r\nThere is no protocol file yet: it is made with the first entry of this program "
                                "run.");

    state.gcPfadProto += "gone/";
    tools->button("BUTEDITPROTODATEI")->Click();
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(fehlerText(), fensterText(tools->aTexte(), 19) +
                                "\r\nThe protocol folder does not exist; choose another one in Program > File tools.");
    EXPECT_FALSE(tools->protokollFenster()->IsValid());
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
