// The application object on QApplication.
#include "platform/gui/application.h"

#include "platform/gui/handle_qt.h"
#include "platform/gui/standardButtonText.h"
#include "platform/gui/window.h"
#include "platform/sys/sound.h"

#include <QApplication>
#include <QWidget>
#include <clocale>
#include <cstdlib>
#include <memory>

namespace {
// Set when the application is asked to quit; cleared once an event loop has ended on it.
bool g_quitRequested = false;
} // namespace

struct App::Private {
    std::unique_ptr<QApplication> app; // null when the process already had one
};

App::App(int& argc, char** argv) : _p(new Private)
{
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

App::~App() { delete _p; }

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
    if (QCoreApplication::instance() == nullptr)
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
    if (QCoreApplication::instance() == nullptr)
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
