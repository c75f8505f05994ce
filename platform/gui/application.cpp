// The application object on QApplication.
#include "platform/gui/application.h"

#include "platform/gui/handle_qt.h"
#include "platform/gui/standardButtonText.h"
#include "platform/gui/strayKeys_qt.h"
#include "platform/gui/window.h"
#include "platform/sys/sound.h"

#include <QApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <xcb/xcb.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/epoll.h>
#include <unistd.h>

namespace {
// Set when the application is asked to quit; cleared once an event loop has ended on it.
bool g_quitRequested = false;

// ---- The display going away ----

std::function<void()>& displayLostHandler()
{
    static std::function<void()> handler;
    return handler;
}
std::atomic<bool> g_displayLost{false};
// The message handler ours passes every message on to (the toolkit's default one when none was set).
QtMessageHandler g_passMessagesTo = nullptr;
// The category filter ours applies first (the toolkit's, which applies the logging rules).
QLoggingCategory::CategoryFilter g_filterBefore = nullptr;
// Whether the logging rules show the warnings of the default category (those without a category of
// their own, as the toolkit's word on a broken X connection).
std::atomic<bool> g_defaultWarningsShown{true};

// The connection to the X server; null on another display server.
xcb_connection_t* displayConnection()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (gui == nullptr)
        return nullptr;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Whether the connection to the X server is gone; never on another display server.
bool displayConnectionGone()
{
    xcb_connection_t* connection = displayConnection();
    return connection != nullptr && xcb_connection_has_error(connection) != 0;
}

// Runs the handler once and ends the process. The flag goes up before the handler runs: from then
// on no window message is handled (ApplicationExec and its kin return at once, also where the
// handler's save waits for a lock and calls the wait hook that serves them), and a second way in
// while the handler runs (the watch again, the toolkit's word on the broken connection) returns at
// once: the first one ends the process when the handler is done.
void endAfterDisplayLost()
{
    if (g_displayLost.exchange(true))
        return;
    const std::function<void()> handler = displayLostHandler();
    if (handler) {
        try {
            handler();
        } catch (...) {
            // The process ends below either way.
        }
    }
    std::fflush(nullptr);
    std::_Exit(DISPLAY_LOST_EXIT_CODE);
}

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

// ---- A run-time error ----

// Set at a run-time error: no window message is handled from then on.
std::atomic<bool> g_messagesEnded{false};
// What a run-time error on another thread hands to the GUI thread; due until the GUI thread takes it.
std::function<void()>& handedOver()
{
    static std::function<void()> handler;
    return handler;
}
std::atomic<bool> g_handOverDue{false};

// On the GUI thread: runs what a run-time error on another thread handed over, once (it ends the
// process).
void takeOverOnGuiThread()
{
    if (!g_handOverDue.load() || !onGuiThread() || !g_handOverDue.exchange(false))
        return;
    try {
        handedOver()();
    } catch (...) {
        // What was handed over ends the process itself; nothing else is handled here.
    }
}

// Sees every message before the GUI thread handles it: once a run-time error came, none is handled
// (a timer, input, a posted event), and the first one runs what was handed over in its place. The
// application filters installed later (the help key's, the toolkit's own) see a message before this
// one: the program's own loops therefore hand none on at all once the error came (WindowMessagesEnded).
class EndedMessages : public QObject {
public:
    bool eventFilter(QObject*, QEvent*) override
    {
        if (!g_messagesEnded.load())
            return false;
        takeOverOnGuiThread();
        return true;
    }
};

// The second way in. The toolkit tells of a broken X connection in a warning and then ends the
// process with exit(), whose static destructors would destroy what the windows still use; the
// warning is the last moment at which everything is whole. The connection itself is asked, on the
// GUI thread. (The first way in, the watch on the connection below, misses that moment where the
// connection breaks within one round of the event loop: while a timer or a posted event runs, or
// where the program's own request finds the connection closed.)
void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const bool defaultCategory = context.category == nullptr || std::strcmp(context.category, "default") == 0;
    // A warning the logging rules leave out reaches this handler only through keepDefaultWarnings():
    // it is not passed on.
    if (g_passMessagesTo != nullptr && !(type == QtWarningMsg && defaultCategory && !g_defaultWarningsShown))
        g_passMessagesTo(type, context, text);
    if (g_displayLost || !onGuiThread())
        return;
    if (displayConnectionGone())
        endAfterDisplayLost();
}

// A logging rule that quiets warnings ("*.warning=false", in QT_LOGGING_RULES or a qtlogging.ini)
// would keep the toolkit's warning from the handler above: the warnings of the default category stay
// on for it, and the handler passes on only what the rules show.
void keepDefaultWarnings(QLoggingCategory* category)
{
    if (g_filterBefore != nullptr)
        g_filterBefore(category);
    if (std::strcmp(category->categoryName(), "default") != 0)
        return;
    g_defaultWarningsShown = category->isWarningEnabled();
    category->setEnabled(QtWarningMsg, true);
}

// A request written to the X server after it closed the connection raises SIGPIPE, whose default
// ends the process at once, before the loss can be noticed. The signal is caught and nothing done, so
// such a write fails instead; caught, not ignored, so that a program started from here has the
// default again. A handler the process already has (or a choice to ignore it) stays.
void noOp(int) {}
void catchBrokenPipes()
{
    struct sigaction now {};
    if (::sigaction(SIGPIPE, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL)
        return;
    struct sigaction caught {};
    caught.sa_handler = noOp;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &caught, nullptr);
}

// The first way in: the connection to the X server, watched for its end by the event loop of the
// GUI thread. An epoll set that holds the connection's socket for its hang-up alone (EPOLLRDHUP;
// EPOLLHUP and EPOLLERR come always) becomes readable once the server has closed the connection, not
// when an event arrives (the toolkit's reader thread takes those; a watch on the socket itself
// would wake the loop for each of them until that thread has read it). The round of the event loop
// that sees it runs the socket notifiers before it hands the connection's events on, in both of the
// toolkit's dispatchers (glib's and the plain Unix one), so the handler runs before the toolkit
// finds the connection broken. Not made on another display server.
class DisplayWatch {
public:
    static std::unique_ptr<DisplayWatch> make()
    {
        xcb_connection_t* connection = displayConnection();
        if (connection == nullptr)
            return nullptr;
        const int set = ::epoll_create1(EPOLL_CLOEXEC);
        if (set < 0)
            return nullptr;
        struct epoll_event hangUp {};
        hangUp.events = EPOLLRDHUP;
        hangUp.data.fd = xcb_get_file_descriptor(connection);
        if (::epoll_ctl(set, EPOLL_CTL_ADD, hangUp.data.fd, &hangUp) != 0) {
            ::close(set);
            return nullptr;
        }
        return std::unique_ptr<DisplayWatch>(new DisplayWatch(set));
    }
    ~DisplayWatch()
    {
        _oNotifier.reset(); // before its descriptor is closed
        ::close(_nSet);
    }
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

private:
    explicit DisplayWatch(int set) : _nSet(set), _oNotifier(new QSocketNotifier(set, QSocketNotifier::Read))
    {
        QObject::connect(_oNotifier.get(), &QSocketNotifier::activated, [this] { look(); });
    }
    void look()
    {
        if (g_displayLost)
            return;
        struct epoll_event seen {};
        const bool hungUp = ::epoll_wait(_nSet, &seen, 1, 0) == 1 &&
                            (seen.events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)) != 0;
        if (hungUp || displayConnectionGone())
            endAfterDisplayLost();
    }
    int _nSet;
    std::unique_ptr<QSocketNotifier> _oNotifier;
};
} // namespace

struct App::Private {
    std::unique_ptr<QApplication> app;   // null when the process already had one
    std::unique_ptr<EndedMessages> ended; // the application's message filter after a run-time error
    std::unique_ptr<DisplayWatch> watch; // goes before the application
    std::unique_ptr<StrayKeyRedirect> strayKeys; // keys typed as a popup closes; before the application
    bool watchesMessages = false;         // this object put the message watch in place
};

App::App(int& argc, char** argv) : _p(new Private)
{
    const QtMessageHandler before = qInstallMessageHandler(watchMessages);
    if (before != watchMessages) {
        g_passMessagesTo = before;
        g_filterBefore = QLoggingCategory::installFilter(keepDefaultWarnings);
        _p->watchesMessages = true;
    }
    catchBrokenPipes();
    if (QCoreApplication::instance() == nullptr) {
        // The program places its own windows: X11 (also through XWayland) unless one is chosen.
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            setenv("QT_QPA_PLATFORM", "xcb", 0);
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
        _p->app = std::make_unique<QApplication>(argc, argv);
    }
    // Named sounds and tones sound as the desktop's beep; playing never waits.
    SetDefaultSoundSinks([](const std::string&) {
        QApplication::beep();
        return true;
    }, [](DWORD, DWORD) { QApplication::beep(); });
    // The toolkit's dialogs speak the system's language, as the system's own dialogs do.
    InstallSystemToolkitTexts();
    // Numbers are written and read with "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    _p->watch = DisplayWatch::make();
    // A key typed while a popup (a menu, a list) closes reaches the window that has the keyboard.
    _p->strayKeys = std::make_unique<StrayKeyRedirect>();
    _p->ended = std::make_unique<EndedMessages>();
    QCoreApplication::instance()->installEventFilter(_p->ended.get());
}

App::~App()
{
    const bool watched = _p->watchesMessages;
    _p->watch.reset();
    _p->strayKeys.reset();
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(_p->ended.get());
    _p->ended.reset();
    delete _p; // the application this object made goes first
    if (watched) {
        QLoggingCategory::installFilter(g_filterBefore);
        g_filterBefore = nullptr;
        g_defaultWarningsShown = true;
        qInstallMessageHandler(g_passMessagesTo);
        g_passMessagesTo = nullptr;
    }
}

void SetDisplayLostHandler(std::function<void()> handler) { displayLostHandler() = std::move(handler); }

bool DisplayLost() { return g_displayLost; }

bool EndWindowMessages(std::function<void()> handler)
{
    QCoreApplication* app = QCoreApplication::instance();
    const bool handOver = app != nullptr && !onGuiThread();
    if (handOver && handler) {
        handedOver() = std::move(handler);
        g_handOverDue = true;
    }
    g_messagesEnded = true;
    // The GUI thread wakes for this event (or finds the hand-over at its lock wait's next tick).
    if (handOver)
        QCoreApplication::postEvent(app, new QEvent(QEvent::User));
    return handOver;
}

bool WindowMessagesEnded()
{
    if (!g_messagesEnded.load())
        return g_displayLost;
    takeOverOnGuiThread();
    return true;
}

int App::Exec()
{
    if (_lQuit) {
        g_quitRequested = false;
        return 0;
    }
    const int result = QApplication::exec();
    g_quitRequested = false;
    // Every window the program made and destroyed goes now, not with the event loop that has ended.
    DeleteDestroyedWindows();
    return result;
}

void App::Quit()
{
    _lQuit = true;
    g_quitRequested = true;
    QCoreApplication::quit();
}

bool ApplicationQuitRequested() { return g_quitRequested; }

void ApplicationExec(int mode)
{
    if (QCoreApplication::instance() == nullptr || WindowMessagesEnded())
        return;
    if (mode == EXECWHILEEVENT) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } else {
        QApplication::exec();
        g_quitRequested = false;
    }
}

void ProcessPendingMessagesNoInput()
{
    if (QCoreApplication::instance() == nullptr || WindowMessagesEnded())
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

HWND CreatePlaceholderWindow(HWND owner, const char* caption, int width, int height)
{
    if (QCoreApplication::instance() == nullptr)
        return nullptr;
    auto* w = new QWidget(widgetFromHwnd(owner));
    w->setWindowTitle(QString::fromUtf8(caption != nullptr ? caption : ""));
    w->resize(width, height);
    if (owner == nullptr)
        w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return hwndFromWidget(w);
}

void DestroyPlaceholderWindow(HWND hwnd) { delete widgetFromHwnd(hwnd); }
