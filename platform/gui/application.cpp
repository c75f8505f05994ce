// The application object on QApplication.
#include "platform/gui/application.h"

#include "platform/gui/handle_qt.h"
#include "platform/gui/standardButtonText.h"
#include "platform/gui/window.h"
#include "platform/sys/sound.h"

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <xcb/xcb.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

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

// Whether the connection to the X server is gone; never on another display server.
bool displayConnectionGone()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (gui == nullptr)
        return false;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr)
        return false;
    xcb_connection_t* connection = x11->connection();
    return connection != nullptr && xcb_connection_has_error(connection) != 0;
}

[[noreturn]] void endAfterDisplayLost()
{
    g_displayLost = true;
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

// The toolkit tells of a broken X connection in a warning and then ends the process with exit(),
// whose static destructors would destroy what the windows still use. The warning is the last
// moment at which everything is whole: the connection itself is asked, on the GUI thread.
void watchMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_passMessagesTo != nullptr)
        g_passMessagesTo(type, context, text);
    const QCoreApplication* app = QCoreApplication::instance();
    if (g_displayLost || app == nullptr || QThread::currentThread() != app->thread())
        return;
    if (displayConnectionGone())
        endAfterDisplayLost();
}
} // namespace

struct App::Private {
    std::unique_ptr<QApplication> app; // null when the process already had one
    bool watchesMessages = false;       // this object put the message watch in place
};

App::App(int& argc, char** argv) : _p(new Private)
{
    const QtMessageHandler before = qInstallMessageHandler(watchMessages);
    if (before != watchMessages) {
        g_passMessagesTo = before;
        _p->watchesMessages = true;
    }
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
}

App::~App()
{
    const bool watched = _p->watchesMessages;
    delete _p; // the application this object made goes first
    if (watched) {
        qInstallMessageHandler(g_passMessagesTo);
        g_passMessagesTo = nullptr;
    }
}

void SetDisplayLostHandler(std::function<void()> handler) { displayLostHandler() = std::move(handler); }

bool DisplayLost() { return g_displayLost; }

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
    if (QCoreApplication::instance() == nullptr || DisplayLost())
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
    if (QCoreApplication::instance() == nullptr || DisplayLost())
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
