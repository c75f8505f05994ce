// The program as a user runs it, in three runs.
//
// Without arguments, for the leak check of the sanitizer build: it starts with a user folder of its
// own, draws the shift map of a sample grid and quits with the map open. Every window the program
// made must be gone by then, which that build's leak checker verifies when the process ends. The
// exit code is 0 when every step was reached.
//
// --x-error (on a real X server, the user folder in APPDATA): the program's connection gets an
// ordinary X error (a request on a window that does not exist, as on one another client has just
// destroyed), which is no loss of the display: the program goes on and ends normally, exit code 0.
// Nor does a write into a connection whose other end is closed end it (as the first request written
// after the X server closed the connection would, by SIGPIPE): the write fails.
//
// --display-lost-while-converting <hold> <X server's pid> <source> <target> (on that X server, the
// user folder in APPDATA): converts the binary grid <source> (made here, large, where it is missing)
// into the ASCII file <target> and, once the conversion is seen writing into it (the copy of its old
// content beside it, the file itself changed), ends the X server and holds the program where <hold>
// says until the toolkit's reader has found the connection broken:
//   awake: where the event loop wakes for a round, before it looks at anything: the round that
//          follows finds the connection's hang-up first;
//   timer: in a timer of the event loop: with the toolkit's plain Unix dispatcher (QT_NO_GLIB=1)
//          the toolkit then looks at its connection before anything else of the program runs.
// It prints "place <text>" (the conversion window's place as the settings write it) before the
// server ends. The program then ends by itself (exit code 1 after the display went away); 3 where
// the conversion ended before it was seen writing.
//
// --display-lost-during-exit <X server's pid> (on that X server, the user folder in APPDATA): the
// user opens the shift map (empty, without a file) and moves it (its place printed as "place <text>"),
// another program's reader holds a read lock on the settings file, the user switches the tooltips
// off and ends the program (Program > Exit): the window closes, writing its place into Exit's save,
// which waits for the reader. While it waits, the X server ends; the reader lets go as soon as the
// program's display-loss handler has given that save up. The program ends by itself with exit
// status 1; 3 where it ended otherwise.
//
// --lock-wait <ms>: the program as main() runs it, its writers waiting at most <ms> for a file
// another program holds (in place of 10 s), for the display tests that hold the settings file; the
// end of each such wait is said on standard error ("a wait for the lock ended").
//
// --run-time-error <case>: the program (offscreen, a user folder of its own) runs in a child
// process; once it takes input, the user opens a tool window (the shift map, empty) and moves it,
// a reader holds a read lock on the settings file, the user switches the tooltips off and the
// session is saved: the save waits for the reader, and while it waits a run-time error comes (what
// an error nobody handles ends in). The program must end with exit status 1 (the parent waits for
// that, and kills a child still running after the guard time: a hang), the save under way must
// never come back, and neither a timer armed before the error nor the help key (F1) pressed before it
// may be handled after it (the last save's wait hands no message on). Standard error's last line says
// whether the session was saved.
//   let-go:       the reader lets go a moment after the error, within the last save's wait: the
//                 session (the tooltips off, the tool window's place, which only the save under way
//                 recorded) is in the settings file.
//   held:         the reader keeps the file past the last save's wait (1 s): the settings file is as
//                 it was, and standard error holds one line saying the session was not saved and
//                 that the file is in use by another program, after that save waited.
//   list-held:    no reader; the error comes inside the section of the process's list of writes
//                 under way (its lock held, as by a failed allocation there): the program ends all
//                 the same, the settings file as it was, and one line says the session was not
//                 saved because the program ended after a run-time error.
//   second-error: as held, and a second run-time error comes during the last save's wait: that
//                 one line, the settings file as it was.
//   worker:       the error comes on a worker thread while the GUI thread's save waits; the reader
//                 lets go as the last save opens the file: the save under way is given up and the
//                 session (with the tool window's place) is in the settings file.
//   worker-idle:  no reader, no save under way: the tooltips switched off, the error comes on a
//                 worker thread while the GUI thread goes back to the program's event loop (the
//                 toolkit's, not one of the program's own loops that hand messages on): the GUI
//                 thread takes the save over at its next message, and the session is in the settings
//                 file.
//   gui-waits:    no reader, no save under way: the tooltips switched off, the error comes on a
//                 worker thread while the GUI thread sits in a wait that no signal handler interrupts
//                 and only the program's end ends (as on a network file system that does not
//                 answer): it never takes the save over, and the deadline (the lock wait of 1 s and
//                 a margin of 100 ms) ends the program in that wait, the settings file as it was,
//                 with one line saying the session was not saved.
//   placing-held: no reader, no save under way: the error comes on the GUI thread, and the last
//                 save is held for good in the step that puts the settings file in place (as by a
//                 file system that does not answer): the deadline (the lock wait of 1 s and a margin
//                 of 100 ms) ends the program there, the settings file as it was, and the last line
//                 says it cannot be known whether the session was saved.
// Exit code 0 where all of that holds.
#include "app/programm.h"
#include "foundation/laufzeitFehler.h"
#include "foundation/programState.h"
#include "foundation/settings.h"
#include "platform/gui/application.h"
#include "platform/gui/controls.h"
#include "platform/gui/handle_qt.h"
#include "platform/gui/helpDisplay.h"
#include "platform/gui/messageBox.h"
#include "platform/gui/window.h"
#include "platform/gui/standardDialogs.h"
#include "platform/sys/files.h"
#include "platform/sys/sound.h"
#include "platform/targetfiles/openWrites.h"
#include "platform/targetfiles/replacement.h"
#include "platform/targetfiles/stepHook.h"
#include "platform/targetfiles/targetLock.h"
#include "shell/werkzeugFenster.h"
#include "shell/winShell.h"
#include "tests/common/eventWait.h"
#include "tests/common/guardTime.h"
#include "tests/common/killableWait.h"
#include "tests/common/offscreenConfig.h"
#include "tests/pravix/pravix_test_util.h"
#include "tools/dtaCalcTools.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <filesystem>
#include <functional>
#include <poll.h>
#include <string>
#include <utility>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

enum class Schritt { Start, Karte, Laeuft, Ende };

// The toolkit's own question of a file dialog (before an existing file is replaced) is answered
// yes, as the user would, once it shows.
void jaImDateiDialog()
{
    auto* frage = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (frage != nullptr && frage->button(QMessageBox::Yes) != nullptr)
        frage->button(QMessageBox::Yes)->click();
}

// Every question (quit, overwrite) is answered yes; file dialogs take the next path of `wahl`.
void fahrerSetzen(std::deque<std::string>& wahl)
{
    WinShell::setPauseSleep([](int) {});
    SetSoundSink([](const std::string&) { return true; });
    SetMessageBoxDriver([](const MessageBoxRequest& r) {
        std::fprintf(stderr, "box: %s\n", r.text.c_str());
        return IDYES;
    });
    SetFileDialogDriver([&wahl](FileDialogView& v) {
        if (!wahl.empty()) {
            v.Choose({wahl.front()});
            wahl.pop_front();
            QTimer frage;
            QObject::connect(&frage, &QTimer::timeout, &jaImDateiDialog);
            frage.start(20);
            v.Accept();
        }
        if (v.IsOpen())
            v.Reject();
    });
}

void fahrerLoesen()
{
    SetFileDialogDriver(nullptr);
    SetMessageBoxDriver(nullptr);
    SetSoundSink(nullptr);
    WinShell::setPauseSleep(nullptr);
}

// The tools window once the start is over and nothing runs; null before.
DtaCalcTools* bereiteWerkzeuge()
{
    auto* tools = dynamic_cast<DtaCalcTools*>(state.goDtaCalcTools);
    if (tools == nullptr || state.goWinShell == nullptr || state.glBusy || !state.goWinShell->IsEnabled())
        return nullptr;
    return tools;
}

// The user's steps: every tenth of a second, once the tools window is ready and nothing runs, one
// step (a run hands messages on: no step inside another). After the guard time (a hang: a busy
// machine takes its time), or once the shell is gone, the steps end and the program is asked to end.
class Benutzer {
public:
    explicit Benutzer(std::function<void(DtaCalcTools&)> schritt) : _fSchritt(std::move(schritt))
    {
        QObject::connect(&_oTakt, &QTimer::timeout, [this] { takt(); });
        _oTakt.start(100);
    }

private:
    void takt()
    {
        if (++_nTakte > wholeWin::kGuardMs / 100 || state.goWinShell == nullptr) {
            _oTakt.stop();
            if (state.goWinShell != nullptr)
                state.goWinShell->proBeenden();
            return;
        }
        DtaCalcTools* tools = bereiteWerkzeuge();
        if (tools == nullptr)
            return;
        _oTakt.stop();
        _fSchritt(*tools);
        _oTakt.start();
    }
    std::function<void(DtaCalcTools&)> _fSchritt;
    QTimer _oTakt;
    int _nTakte = 0;
};

xcb_connection_t* xVerbindung()
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui != nullptr ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

int karteZeichnenUndBeenden(int argc, char** argv)
{
    const std::filesystem::path user =
        std::filesystem::temp_directory_path() / ("mvk_program_run_" + std::to_string(::getpid()));
    std::filesystem::create_directories(user);
    ::setenv("APPDATA", user.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (user / "config").c_str(), 1); // not the user's own dialog state
    std::deque<std::string> wahl{std::string(MVK_SOURCE_DIR) + "/resources/samples/nested.gsb"};

    int ergebnis = 1;
    {
        App app(argc, argv);
        fahrerSetzen(wahl);
        Schritt schritt = Schritt::Start;
        Benutzer benutzer([&](DtaCalcTools& tools) {
            WerkzeugFenster* karte = nullptr;
            switch (schritt) {
            case Schritt::Start:
                tools.button("BUTSHIFTOPEN")->Click();
                tools.button("BUTSHIFTSTART")->Click();
                schritt = Schritt::Karte;
                break;
            case Schritt::Karte:
                if (state.goWinShell->winGet("SHIFT", karte) && karte != nullptr) {
                    schritt = Schritt::Ende;
                    state.goWinShell->proBeenden(); // with the map open
                }
                break;
            default:
                break;
            }
        });
        {
            Programm programm;
            appStart(app, programm.schritte());
        }
        fahrerLoesen();
        if (schritt == Schritt::Ende)
            ergebnis = 0;
        else
            std::fprintf(stderr, "the program ended before the map was drawn and the program quit\n");
    }
    std::error_code ec;
    std::filesystem::remove_all(user, ec);
    return ergebnis;
}

// Sees the X errors the program's connection gets (they pass the native event filters first).
class XFehlerWache : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (event->response_type == 0 && reinterpret_cast<const xcb_generic_error_t*>(event)->error_code == 3) {
            if (!gesehen)
                std::fprintf(stderr, "an X error came: BadWindow\n");
            gesehen = true;
        }
        return false;
    }
    bool gesehen = false;
};

// A write into a connection whose other end is closed fails (EPIPE) and the process goes on.
bool geschlosseneVerbindung()
{
    int ende[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ende) != 0)
        return false;
    ::close(ende[1]);
    const ssize_t geschrieben = ::write(ende[0], "x", 1);
    const int fehler = errno;
    ::close(ende[0]);
    if (geschrieben >= 0 || fehler != EPIPE) {
        std::fprintf(stderr, "a write into a closed connection did not fail with EPIPE\n");
        return false;
    }
    return true;
}

int xFehler(int argc, char** argv)
{
    if (std::getenv("APPDATA") == nullptr) {
        std::fprintf(stderr, "APPDATA names no user folder\n");
        return 2;
    }
    std::deque<std::string> wahl{std::string(MVK_SOURCE_DIR) + "/resources/samples/nested.gsb"};
    Schritt schritt = Schritt::Start;
    bool verloren = false;
    {
        App app(argc, argv);
        // Before anything else of the program runs (a library it starts later may ignore SIGPIPE
        // for the whole process).
        if (!geschlosseneVerbindung())
            return 1;
        fahrerSetzen(wahl);
        XFehlerWache wache;
        QCoreApplication::instance()->installNativeEventFilter(&wache);
        Benutzer benutzer([&](DtaCalcTools& tools) {
            xcb_connection_t* x = xVerbindung();
            if (x == nullptr)
                return;
            WerkzeugFenster* karte = nullptr;
            switch (schritt) {
            case Schritt::Start: {
                // A window the program never made (or one another client has just destroyed).
                const xcb_window_t fort = xcb_generate_id(x);
                xcb_map_window(x, fort);
                xcb_flush(x);
                schritt = Schritt::Karte;
                break;
            }
            case Schritt::Karte:
                // Once the error is handled, the program goes on: it draws a map, then quits.
                if (wache.gesehen) {
                    tools.button("BUTSHIFTOPEN")->Click();
                    tools.button("BUTSHIFTSTART")->Click();
                    schritt = Schritt::Laeuft;
                }
                break;
            case Schritt::Laeuft:
                if (state.goWinShell->winGet("SHIFT", karte) && karte != nullptr) {
                    schritt = Schritt::Ende;
                    state.goWinShell->proBeenden();
                }
                break;
            default:
                break;
            }
        });
        {
            Programm programm;
            appStart(app, programm.schritte());
        }
        verloren = DisplayLost();
        QCoreApplication::instance()->removeNativeEventFilter(&wache);
        fahrerLoesen();
    }
    if (schritt != Schritt::Ende || verloren) {
        std::fprintf(stderr, "the program did not go on to its normal end after the X error\n");
        return 1;
    }
    return 0;
}

// The conversion is seen writing into the target: the copy of its old content lies beside it and
// the file itself has changed (its old time lies an hour back).
bool schreibtGerade(const std::string& ziel)
{
    struct stat st {};
    return ::access((ziel + ".old").c_str(), F_OK) == 0 && ::stat(ziel.c_str(), &st) == 0 &&
           st.st_mtim.tv_sec > ::time(nullptr) - 600;
}

// Ends the X server and waits until the connection has hung up and the toolkit's reader has found
// it broken (the toolkit would end the process at its next look); false only when that has not
// come within the guard time.
bool serverBeenden(pid_t server)
{
    xcb_connection_t* x = xVerbindung();
    if (x == nullptr || ::kill(server, SIGTERM) != 0)
        return false;
    struct pollfd p {xcb_get_file_descriptor(x), POLLRDHUP, 0};
    if (::poll(&p, 1, wholeWin::kGuardMs) != 1)
        return false;
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(wholeWin::kGuardMs);
    while (xcb_connection_has_error(x) == 0 && std::chrono::steady_clock::now() < ende)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return xcb_connection_has_error(x) != 0;
}

int anzeigeWegBeimKonvertieren(char** argv)
{
    const std::string halt = argv[2];
    const pid_t server = static_cast<pid_t>(std::atoi(argv[3]));
    const std::string quelle = argv[4];
    const std::string ziel = argv[5];
    if (std::getenv("APPDATA") == nullptr || (halt != "awake" && halt != "timer") || server <= 0) {
        std::fprintf(stderr, "usage: --display-lost-while-converting awake|timer <pid> <source> <target>, "
                             "with APPDATA set\n");
        return 2;
    }
    if (::access(quelle.c_str(), F_OK) != 0) {
        // 400 rows of 1000 nodes: an ASCII file of many write buffers, written over several pulses.
        pravixtest::Craft gitter;
        gitter.grids[0].nLat = 399 * 3600;
        gitter.grids[0].wLong = 999 * 3600;
        pravixtest::writeBytes(quelle, gitter.bytes());
    }
    std::deque<std::string> wahl{quelle, ziel};
    int argc1 = 1;
    App app(argc1, argv);
    fahrerSetzen(wahl);
    bool gehalten = false;
    const auto halten = [&] {
        if (gehalten || !schreibtGerade(ziel))
            return;
        gehalten = true;
        // A save of the program's own under way as well (own.txt beside the target, of two names, so
        // written in place: begun, part of its new content in the file): the program's writes are
        // given up with the engine's. It lives on until the process ends from the handler.
        const std::string eigen = std::filesystem::path(ziel).parent_path() / "own.txt";
        auto* eigenes = new targetfiles::Replacement;
        if (::access(eigen.c_str(), F_OK) == 0 &&
            (eigenes->begin(eigen, std::chrono::seconds(5)) != targetfiles::Fault::None ||
             ::write(eigenes->fd(), "new", 3) != 3))
            std::fprintf(stderr, "the program's own save could not begin\n");
        WerkzeugFenster* fenster = nullptr;
        if (state.goWinShell != nullptr && state.goWinShell->winGet("BINARY", fenster) && fenster != nullptr &&
            fenster->fenster() != nullptr) {
            const POINT o = fenster->fenster()->Origin();
            const SIZE s = fenster->fenster()->Size();
            const Ansicht platz{o.x, o.y, static_cast<int>(s.cx), static_cast<int>(s.cy)};
            std::printf("place %s\n", ansichtText(platz).c_str());
            std::fflush(stdout);
        }
        std::fprintf(stderr, serverBeenden(server) ? "the X server ended while the conversion wrote\n"
                                                   : "the X server could not be ended\n");
    };
    QTimer wache;
    QObject::connect(&wache, &QTimer::timeout, halten);
    if (halt == "awake")
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, halten);

    Schritt schritt = Schritt::Start;
    Benutzer benutzer([&](DtaCalcTools& tools) {
        if (schritt == Schritt::Start) {
            tools.button("BUTBINARYOPEN")->Click();
            tools.button("BUTBINARYCREATE")->Click();
            schritt = Schritt::Laeuft;
            if (halt == "timer")
                wache.start(0); // due at every round of the event loop, so at the run's first pulse
            tools.button("BUTBINARYSTART")->Click();
        } else if (schritt == Schritt::Laeuft) {
            // The run is over and the program still here: it was never seen writing.
            schritt = Schritt::Ende;
            state.goWinShell->proBeenden();
        }
    });
    {
        Programm programm;
        appStart(app, programm.schritte());
    }
    fahrerLoesen();
    std::fprintf(stderr, "the conversion ended before it was seen writing%s\n",
                 gehalten ? " (the X server ended, but the program went on)" : "");
    return 3;
}

// Another program's reader of the settings file (a thread of its own: a lock of its open file
// holds against the program's writers as another program's would): holds a read lock from
// halten() until it is told to let go, then lets go after a moment.
class Leser {
public:
    bool halten(const std::string& datei)
    {
        _nFd = ::open(datei.c_str(), O_RDONLY | O_CLOEXEC);
        struct flock lesen {};
        lesen.l_type = F_RDLCK;
        lesen.l_whence = SEEK_SET;
        if (_nFd < 0 || ::fcntl(_nFd, F_OFD_SETLK, &lesen) != 0)
            return false;
        _oFaden = std::thread([this] {
            std::unique_lock<std::mutex> lock(_oSchutz);
            _oGesagt.wait(lock, [this] { return _bLoslassen; });
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::close(_nFd);
        });
        _oFaden.detach(); // the process ends from the run-time error's handler
        return true;
    }
    void loslassen()
    {
        std::lock_guard<std::mutex> lock(_oSchutz);
        _bLoslassen = true;
        _oGesagt.notify_all();
    }

private:
    int _nFd = -1;
    std::thread _oFaden;
    std::mutex _oSchutz;
    std::condition_variable _oGesagt;
    bool _bLoslassen = false;
};

// The reader of the child; its thread lives until the process ends.
Leser& leser()
{
    static Leser* const l = new Leser;
    return *l;
}

// The first end of a lock wait after the display went away (the given-up save's) tells the reader
// to let go.
std::atomic<bool> g_loslassenBeimWarteEnde{false};
void warteEndeLoslassen(targetfiles::Step step)
{
    if (step == targetfiles::Step::WaitEnding && g_loslassenBeimWarteEnde.exchange(false))
        leser().loslassen();
}

int anzeigeWegBeimBeenden(char** argv)
{
    const pid_t server = static_cast<pid_t>(std::atoi(argv[2]));
    const char* appdata = std::getenv("APPDATA");
    if (appdata == nullptr || server <= 0) {
        std::fprintf(stderr, "usage: --display-lost-during-exit <pid>, with APPDATA set\n");
        return 2;
    }
    const std::string ini = std::string(appdata) + "/morvaskel/morvaskel.ini";
    int argc1 = 1;
    App app(argc1, argv);
    std::deque<std::string> wahl;
    fahrerSetzen(wahl);
    // Once Exit's save waits for the reader: the X server ends, and the reader lets go once that
    // save's wait is given up.
    QTimer wache;
    QObject::connect(&wache, &QTimer::timeout, [&] {
        if (targetfiles::openWriteCount() == 0)
            return;
        wache.stop();
        const bool beendet = serverBeenden(server);
        std::fprintf(stderr, beendet ? "the X server ended while Exit's save waited\n" : "the X server could not be ended\n");
        g_loslassenBeimWarteEnde = beendet;
    });
    Schritt schritt = Schritt::Start;
    Benutzer benutzer([&](DtaCalcTools& tools) {
        WerkzeugFenster* fenster = nullptr;
        if (schritt == Schritt::Start) {
            tools.button("BUTSHIFTSTART")->Click(); // the shift map, empty without a file
            schritt = Schritt::Karte;
        } else if (schritt == Schritt::Karte && state.goWinShell->winGet("SHIFT", fenster) && fenster != nullptr &&
                   fenster->fenster() != nullptr) {
            schritt = Schritt::Ende;
            // A place of its own, which only the window's close at Exit writes.
            fenster->fenster()->Origin(POINT{37, 29});
            const POINT o = fenster->fenster()->Origin();
            const SIZE g = fenster->fenster()->Size();
            std::printf("place %s\n",
                        ansichtText(Ansicht{o.x, o.y, static_cast<int>(g.cx), static_cast<int>(g.cy)}).c_str());
            std::fflush(stdout);
            if (!leser().halten(ini)) {
                std::fprintf(stderr, "the reader could not lock the settings file\n");
                std::_Exit(4);
            }
            state.goWinShell->proTooltipEinstellen();
            targetfiles::setStepHook(&warteEndeLoslassen);
            wache.start(0); // due at every round of the event loop, so inside Exit's save's wait
            state.goWinShell->proBeenden();
        }
    });
    {
        Programm programm;
        appStart(app, programm.schritte());
    }
    fahrerLoesen();
    std::fprintf(stderr, "the program ended by itself (Exit's save was not taken over)\n");
    return 3;
}

// The ways a run-time error comes in the program's child (--run-time-error <case>).
enum class Fehlerfall {
    LetGo,       // while the session's save waits for a reader, which lets go as the last save waits
    Held,        // the same, the reader holding the file past the last save's wait
    ListHeld,    // inside the section of the process's list of writes under way (its lock held)
    SecondError, // while the save waits; a second one comes during the last save's wait
    Worker,      // on a worker thread while the GUI thread's save waits; the reader lets go then
    WorkerIdle,  // on a worker thread while the GUI thread runs the event loop; nothing under way
    GuiWaits,    // on a worker thread while the GUI thread sits in a killable wait
    PlacingHeld, // on the GUI thread with nothing under way; the last save held in its placing step
    InPlacePart, // the same, the settings file of two names: the last save, writing it in place, held
                 // once it has written its new content into the file
};

// The step hook of the child: the end of a wait for a lock held elsewhere said on standard error
// (from the wait's helper); where set, the reader told to let go as the last save opens the file
// (its second opening: the first is the save the error gives up); where set, a run-time error as a
// write is put on the list of writes under way; where set, the save held for good as it begins to
// put its file in place.
std::atomic<bool> g_loslassenBeimZweitenOeffnen{false};
std::atomic<int> g_geoeffnet{0};
std::atomic<bool> g_fehlerBeimEintragen{false};
std::atomic<bool> g_haltBeimSetzen{false};
std::atomic<bool> g_haltBeimTeil{false};
void schrittSehen(targetfiles::Step step)
{
    if (step == targetfiles::Step::ContentPart && g_haltBeimTeil) {
        static const char text[] = "the save is held with its new content written into the file\n";
        (void)!::write(2, text, sizeof text - 1);
        laufzeitFehlerFristJetzt(); // the deadline comes while the write is held, whatever the load
        for (;;)
            ::pause();
    }
    if (step == targetfiles::Step::Placing && g_haltBeimSetzen) {
        static const char text[] = "the save is held as it puts the file in place\n";
        (void)!::write(2, text, sizeof text - 1);
        laufzeitFehlerFristJetzt(); // the deadline comes while the step is held, whatever the load
        for (;;)
            ::pause();
    }
    if (step == targetfiles::Step::WaitEnding) {
        static const char text[] = "a wait for the lock ended\n";
        (void)!::write(2, text, sizeof text - 1);
    }
    if (step == targetfiles::Step::TargetOpened && ++g_geoeffnet == 2 && g_loslassenBeimZweitenOeffnen)
        leser().loslassen();
    if (step == targetfiles::Step::Listing && g_fehlerBeimEintragen.exchange(false)) {
        static const char text[] = "the run-time error came inside the list's lock\n";
        (void)!::write(2, text, sizeof text - 1);
        std::terminate(); // what an error nobody handles ends in
    }
}

// The program in the child: a tool window opened and moved (its place goes into the session's save,
// printed as "place <text>"), the tooltips switched off, then the session saved while the error
// comes as `fall` says; returns only where the run-time error did not end it.
int laufzeitFehlerImKind(const std::string& ini, Fehlerfall fall)
{
    // The lock wait: 1 s where the program's guard has to end a save that cannot be done (the error
    // inside the list's lock), well within the test's guard; elsewhere a wait no load reaches, which
    // an event of the test ends (the reader lets go, a second error, the wait run out).
    const bool kurz = fall == Fehlerfall::ListHeld || fall == Fehlerfall::GuiWaits || fall == Fehlerfall::PlacingHeld ||
                      fall == Fehlerfall::InPlacePart;
    SetFileLockWait(kurz ? std::chrono::milliseconds(1000) : std::chrono::milliseconds(kEventWait));
    if (fall == Fehlerfall::GuiWaits)
        setLaufzeitFehlerSpielraum(std::chrono::milliseconds(100));
    if (fall == Fehlerfall::PlacingHeld || fall == Fehlerfall::InPlacePart)
        setLaufzeitFehlerSpielraum(std::chrono::milliseconds(2 * kEventWait)); // the held step brings it forward
    int argc1 = 1;
    char name[] = "test_program_run";
    char* argv1[] = {name, nullptr};
    App app(argc1, argv1);
    std::deque<std::string> wahl;
    fahrerSetzen(wahl);
    SetHelpViewerSink([](const std::string&, const std::string& keyword) {
        std::fprintf(stderr, "the help was asked for (%s)\n", keyword.c_str());
    });
    bool offen = false;
    bool zurueck = false;
    Benutzer benutzer([&](DtaCalcTools& tools) {
        if (zurueck)
            return;
        if (!offen) {
            tools.button("BUTSHIFTSTART")->Click(); // the shift map, empty without a file
            offen = true;
            return;
        }
        WerkzeugFenster* fenster = nullptr;
        if (!state.goWinShell->winGet("SHIFT", fenster) || fenster == nullptr || fenster->fenster() == nullptr)
            return; // not open yet
        zurueck = true;
        // A place of its own, which only the session's save writes.
        fenster->fenster()->Origin(POINT{37, 29});
        const POINT o = fenster->fenster()->Origin();
        const SIZE g = fenster->fenster()->Size();
        std::fprintf(stderr, "place %s\n",
                     ansichtText(Ansicht{o.x, o.y, static_cast<int>(g.cx), static_cast<int>(g.cy)}).c_str());
        if (fall == Fehlerfall::WorkerIdle) {
            state.goWinShell->proTooltipEinstellen();
            std::thread([] {
                std::fprintf(stderr, "the run-time error came on another thread\n");
                std::terminate();
            }).detach();
            return; // back to the event loop
        }
        if (!kurz && !leser().halten(ini)) {
            std::fprintf(stderr, "the reader could not lock the settings file\n");
            std::_Exit(4);
        }
        // What the settings file holds as the session's save begins, for the check after the end.
        {
            std::ifstream jetzt(ini, std::ios::binary);
            std::ofstream(ini + ".vorher", std::ios::binary) << jetzt.rdbuf();
        }
        targetfiles::setStepHook(&schrittSehen);
        state.goWinShell->proTooltipEinstellen();
        if (fall == Fehlerfall::GuiWaits) {
            int gesagt[2];
            if (::pipe2(gesagt, O_CLOEXEC) != 0)
                std::_Exit(4);
            std::thread([lesen = gesagt[0]] {
                char c = 0;
                (void)!::read(lesen, &c, 1); // the GUI thread waits
                std::fprintf(stderr, "the run-time error came on another thread\n");
                std::terminate();
            }).detach();
            killableWait(gesagt[1]);
            std::_Exit(3);
        }
        if (fall == Fehlerfall::PlacingHeld || fall == Fehlerfall::InPlacePart) {
            (fall == Fehlerfall::PlacingHeld ? g_haltBeimSetzen : g_haltBeimTeil) = true;
            std::fprintf(stderr, "the run-time error came with no save under way\n");
            std::terminate(); // what an error nobody handles ends in
        }
        if (fall == Fehlerfall::ListHeld) {
            g_fehlerBeimEintragen = true;
        } else {
            // Due at the first round of the event loop: inside the save's wait, which serves the windows.
            QTimer::singleShot(0, [fall] {
                std::fprintf(stderr, targetfiles::openWriteCount() > 0
                                         ? "the run-time error came while the save waited\n"
                                         : "the run-time error came with no save under way\n");
                // A timer armed before the error and the help key pressed before it: from the error on
                // no window message is handled.
                if (fall != Fehlerfall::Worker) {
                    QTimer::singleShot(0, [] { std::fprintf(stderr, "a timer armed before the error ran\n"); });
                    QCoreApplication::postEvent(widgetFromHwnd(state.goWinShell->Handle()),
                                                new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
                }
                // The save given up here never serves the windows again: the hooks below serve the
                // last save's wait (the windows as before, which the error keeps from handling
                // anything).
                if (fall == Fehlerfall::LetGo) // the reader lets go once the last save waits for it
                    SetWhileFileLockWaits([] {
                        ProcessPendingMessages();
                        leser().loslassen();
                    });
                if (fall == Fehlerfall::Held) // the last save's wait runs out as it serves the windows
                    SetWhileFileLockWaits([] {
                        ProcessPendingMessages();
                        targetfiles::advanceLockClockForTests(kEventWait);
                    });
                if (fall == Fehlerfall::SecondError)
                    SetWhileFileLockWaits([] {
                        static const char text[] = "a second run-time error came during the wait\n";
                        (void)!::write(2, text, sizeof text - 1);
                        std::terminate();
                    });
                if (fall == Fehlerfall::Worker) {
                    g_loslassenBeimZweitenOeffnen = true;
                    std::thread([] {
                        std::fprintf(stderr, "the run-time error came on another thread\n");
                        std::terminate();
                    }).detach();
                    return; // the GUI thread goes on waiting
                }
                std::terminate(); // what an error nobody handles ends in
            });
        }
        const bool gespeichert = state.goWinShell->sitzungSichern();
        std::fprintf(stderr, "the save came back (%s) and the program went on\n", gespeichert ? "saved" : "not saved");
        std::_Exit(3);
    });
    {
        Programm programm;
        appStart(app, programm.schritte());
    }
    fahrerLoesen();
    std::fprintf(stderr, "the program ended before the session was saved\n");
    return 5;
}

// The child's end: its exit status, waited for; a child still running after the guard (a hang) is
// killed and counts as failed.
bool kindEnde(pid_t kind, int& status)
{
    const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(wholeWin::kGuardMs);
    for (;;) {
        const pid_t fertig = ::waitpid(kind, &status, WNOHANG);
        if (fertig == kind)
            return true;
        if (fertig < 0)
            return false;
        if (std::chrono::steady_clock::now() >= ende) {
            ::kill(kind, SIGKILL);
            (void)::waitpid(kind, &status, 0);
            std::fprintf(stderr, "FAILED: the program had not ended after %d s\n", wholeWin::kGuardMs / 1000);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int laufzeitFehlerLauf(const std::string& name)
{
    const std::pair<const char*, Fehlerfall> faelle[] = {
        {"let-go", Fehlerfall::LetGo},           {"held", Fehlerfall::Held},
        {"list-held", Fehlerfall::ListHeld},     {"second-error", Fehlerfall::SecondError},
        {"worker", Fehlerfall::Worker},          {"worker-idle", Fehlerfall::WorkerIdle},
        {"gui-waits", Fehlerfall::GuiWaits},     {"placing-held", Fehlerfall::PlacingHeld},
        {"in-place-part", Fehlerfall::InPlacePart},
    };
    const auto gefunden = std::find_if(std::begin(faelle), std::end(faelle),
                                       [&name](const auto& f) { return name == f.first; });
    if (gefunden == std::end(faelle)) {
        std::fprintf(stderr, "usage: --run-time-error "
                             "let-go|held|list-held|second-error|worker|worker-idle|gui-waits|placing-held|in-place-part\n");
        return 2;
    }
    const Fehlerfall fall = gefunden->second;
    const std::filesystem::path user =
        std::filesystem::temp_directory_path() / ("mvk_program_run_" + std::to_string(::getpid()));
    std::filesystem::create_directories(user / "morvaskel" / "UserData");
    ::setenv("APPDATA", user.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (user / "config").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (user / "state").c_str(), 1);
    const std::string ini = (user / "morvaskel" / "morvaskel.ini").string();
    // A file of two names in the user's own folder is written in place. Its protocol folder, which no
    // longer exists, takes more room than the default the session saves: the new content ends before
    // the old one.
    const bool anDerStelle = fall == Fehlerfall::InPlacePart;
    std::ofstream(ini, std::ios::binary)
        << "[Copyright]\nVersion=Morvaskel 7.01\n\n[Config]\nSprache=eng\nTooltip=T\nEndeNachfrage=F\n"
        << (anDerStelle ? "PfadProto=/nicht/mehr/da/" + std::string(4000, 'p') + "/\n" : std::string());
    if (anDerStelle && ::link(ini.c_str(), (ini + ".zweit").c_str()) != 0) {
        std::fprintf(stderr, "the settings file got no second name\n");
        return 1;
    }
    const std::string kopie = ini + ".old";
    const std::string fehlerText = (user / "stderr.txt").string();
    const auto lesen = [](const std::string& datei) {
        std::ifstream f(datei, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    };
    const auto zaehlen = [](const std::string& text, const std::string& was) {
        int n = 0;
        for (size_t at = text.find(was); at != std::string::npos; at = text.find(was, at + 1))
            ++n;
        return n;
    };

    int status = 0;
    bool geendet = false;
    {
        const OffscreenConfigCopy screen;
        const pid_t kind = ::fork();
        if (kind == 0) {
            const int fd = ::open(fehlerText.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0 || ::dup2(fd, 2) < 0)
                std::_Exit(6);
            std::_Exit(laufzeitFehlerImKind(ini, fall));
        }
        if (kind < 0) {
            std::fprintf(stderr, "the program could not be run\n");
            return 1;
        }
        geendet = kindEnde(kind, status);
    }
    const std::string gesagt = lesen(fehlerText);
    const std::string vorher = lesen(ini + ".vorher");
    const std::string danach = lesen(ini);
    const std::string kopieInhalt = lesen(kopie);
    const bool kopieDa = std::filesystem::exists(kopie);
    // The next start reads the settings file as the program's start does (the shell's section).
    state.gcUserPfad = (user / "morvaskel").string() + "/";
    Ansicht naechsteShell;
    (void)konfigLaden(ini, "eng", naechsteShell);
    const std::string naechsterProtoOrdner = state.gcPfadProto;
    std::error_code ec;
    std::filesystem::remove_all(user, ec);

    bool gut = geendet;
    const auto fehler = [&gut](const std::string& was) {
        std::fprintf(stderr, "FAILED: %s\n", was.c_str());
        gut = false;
    };
    // The value of a key in a section of the settings file ("" where it is not there).
    const auto wert = [&danach](const std::string& sektion, const std::string& schluessel) {
        const size_t kopf = danach.find("[" + sektion + "]\n");
        if (kopf == std::string::npos)
            return std::string();
        const size_t ende = danach.find("\n[", kopf + 1);
        const size_t at = danach.find("\n" + schluessel + "=", kopf);
        if (at == std::string::npos || (ende != std::string::npos && at > ende))
            return std::string();
        const size_t von = at + schluessel.size() + 2;
        return danach.substr(von, danach.find('\n', von) - von);
    };
    const size_t platzAt = gesagt.find("place ");
    const std::string platz =
        platzAt == std::string::npos ? std::string() : gesagt.substr(platzAt + 6, gesagt.find('\n', platzAt) - platzAt - 6);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 1)
        fehler("the program ended with status " + std::to_string(status) + " (exit status 1 expected)");
    const char* wo = fall == Fehlerfall::ListHeld ? "the run-time error came inside the list's lock"
                     : fall == Fehlerfall::Worker || fall == Fehlerfall::WorkerIdle || fall == Fehlerfall::GuiWaits
                         ? "the run-time error came on another thread"
                     : fall == Fehlerfall::PlacingHeld || fall == Fehlerfall::InPlacePart
                         ? "the run-time error came with no save under way"
                                                       : "the run-time error came while the save waited";
    if (gesagt.find(wo) == std::string::npos)
        fehler(std::string("not seen: ") + wo);
    if (fall == Fehlerfall::Worker && gesagt.find("the run-time error came while the save waited") == std::string::npos)
        fehler("the run-time error on the other thread did not come while the GUI thread's save waited");
    if (gesagt.find("a timer armed before the error ran") != std::string::npos)
        fehler("a timer armed before the run-time error ran after it");
    if (gesagt.find("the help was asked for") != std::string::npos)
        fehler("the help key pressed before the run-time error was handled after it");
    if (gesagt.find("the save came back") != std::string::npos)
        fehler("the save under way came back after the run-time error");
    const std::string nichtGesichert = "The settings of this session were not saved in the settings file";
    const std::string gesichert = "The settings of this session were saved in the settings file \"" + ini +
                                  "\"; the program ended after a run-time error.\n";
    const auto zuletzt = [&gesagt](const std::string& zeile) {
        return gesagt.size() >= zeile.size() && gesagt.compare(gesagt.size() - zeile.size(), zeile.size(), zeile) == 0;
    };
    const std::string ungewiss = "It cannot be known whether the settings of this session were saved in the settings "
                                 "file \"" + ini + "\": the program ended after a run-time error while the save was "
                                 "putting the file in place.\n";
    const std::string teilweise = "The settings file \"" + ini + "\" may hold part of the settings of this session and "
                                  "part of its old content: the program ended after a run-time error while the save "
                                  "was writing over the file; its old content is kept whole in \"" + kopie + "\".\n";
    if (fall != Fehlerfall::InPlacePart && kopieDa)
        fehler("a copy of the settings file's old content was left");
    if (fall == Fehlerfall::InPlacePart) {
        if (gesagt.find("the save is held with its new content written into the file") == std::string::npos)
            fehler("the last save was not held with its new content written into the file");
        if (zaehlen(gesagt, nichtGesichert) != 0 || zaehlen(gesagt, "The settings of this session were saved") != 0 ||
            zaehlen(gesagt, "It cannot be known") != 0)
            fehler("the session was reported as saved, as not saved, or as not known");
        if (zaehlen(gesagt, teilweise) != 1 || !zuletzt(teilweise))
            fehler("the last line does not say that the file may hold part of each content and name the copy");
        if (vorher.find("PfadProto=/nicht/mehr/da/") == std::string::npos || kopieInhalt != vorher)
            fehler("the copy does not hold the settings file's old content");
        // The new content from the start, then the old one where the new ended (not yet cut).
        const size_t neuEnde = danach.find("\n" + std::string(64, 'p'));
        if (danach.size() != vorher.size() || neuEnde == std::string::npos ||
            danach.compare(neuEnde + 1, std::string::npos, vorher, neuEnde + 1, std::string::npos) != 0 ||
            wert("Config", "Tooltip") != "F" || wert("Config", "Ansicht").empty())
            fehler("the settings file does not hold the session's settings followed by the end of its old content");
        // The next start uses what the session saved (the shell's section: the last save after an
        // error with no save under way holds no tool window's place), and the old content's end, a
        // piece of its protocol folder's line, is no key.
        if (state.glTooltip || ansichtText(naechsteShell) != wert("Config", "Ansicht") ||
            naechsterProtoOrdner != (user / "morvaskel" / "UserData").string() + "/")
            fehler("the next start does not read the session's settings from the file: tooltips " +
                   std::string(state.glTooltip ? "on" : "off") + ", the main window at " + ansichtText(naechsteShell) +
                   ", the protocol folder " + naechsterProtoOrdner);
    } else if (fall == Fehlerfall::PlacingHeld) {
        if (danach != vorher)
            fehler("the settings file changed before its placing step");
        if (gesagt.find("the save is held as it puts the file in place") == std::string::npos)
            fehler("the last save was not held in its placing step");
        if (zaehlen(gesagt, nichtGesichert) != 0 || zaehlen(gesagt, "The settings of this session were saved") != 0)
            fehler("the session was reported as saved or as not saved");
        if (zaehlen(gesagt, ungewiss) != 1 || !zuletzt(ungewiss))
            fehler("the last line does not say that it cannot be known whether the session was saved");
    } else if (fall == Fehlerfall::LetGo || fall == Fehlerfall::Worker || fall == Fehlerfall::WorkerIdle) {
        if (wert("Config", "Tooltip") != "F")
            fehler("the session (the tooltips off) is not in the settings file");
        if (fall != Fehlerfall::WorkerIdle && (platz.empty() || wert("Shift", "Ansicht") != platz))
            fehler("the open tool window's place (" + platz + ") is not in the settings file");
        if (zaehlen(gesagt, nichtGesichert) != 0)
            fehler("the session was reported as not saved");
        if (zaehlen(gesagt, gesichert) != 1 || !zuletzt(gesichert))
            fehler("the last line does not say the session was saved");
    } else {
        if (vorher.find("Tooltip=T") == std::string::npos || danach != vorher)
            fehler("a part of the session was written");
        const std::string grund = fall == Fehlerfall::Held
                                      ? "The file is in use by another program."
                                      : "The program ended after a run-time error before the save was done.";
        if (zaehlen(gesagt, nichtGesichert + " \"" + ini + "\": " + grund + "\n") != 1 ||
            zaehlen(gesagt, nichtGesichert) != 1 || !zuletzt(nichtGesichert + " \"" + ini + "\": " + grund + "\n"))
            fehler("not one line saying the session was not saved, last: " + grund);
        if (fall == Fehlerfall::Held && zaehlen(gesagt, "a wait for the lock ended") != 2)
            fehler("the last save did not wait for the reader (the given-up save's wait and its own: two)");
        if (fall == Fehlerfall::GuiWaits && gesagt.find("the killable wait ended") != std::string::npos)
            fehler("the GUI thread's wait ended before the program did");
        if (fall == Fehlerfall::SecondError && gesagt.find("a second run-time error came during the wait") == std::string::npos)
            fehler("the second run-time error did not come during the last save's wait");
    }
    if (!gut)
        std::fprintf(stderr, "--- the program's standard error:\n%s--- the settings file:\n%s", gesagt.c_str(),
                     danach.c_str());
    return gut ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--run-time-error") == 0)
        return laufzeitFehlerLauf(argv[2]);
    if (argc > 1 && std::strcmp(argv[1], "--x-error") == 0) {
        int argc1 = 1;
        return xFehler(argc1, argv);
    }
    if (argc == 3 && std::strcmp(argv[1], "--display-lost-during-exit") == 0)
        return anzeigeWegBeimBeenden(argv);
    if (argc == 6 && std::strcmp(argv[1], "--display-lost-while-converting") == 0)
        return anzeigeWegBeimKonvertieren(argv);
    if (argc == 3 && std::strcmp(argv[1], "--lock-wait") == 0) {
        SetFileLockWait(std::chrono::milliseconds(std::atoi(argv[2])));
        targetfiles::setStepHook([](targetfiles::Step step) {
            if (step == targetfiles::Step::WaitEnding) {
                static const char text[] = "a wait for the lock ended\n";
                (void)!::write(2, text, sizeof text - 1);
            }
        });
        int argc1 = 1;
        App app(argc1, argv);
        Programm programm;
        appStart(app, programm.schritte());
        return 0;
    }
    const OffscreenConfigCopy screen;
    return karteZeichnenUndBeenden(argc, argv);
}
