// Showing the protocol file in the program's own window (no viewer set): the time from the call until
// the window is on the screen with its text drawn, and until the window has then answered a change of
// its size and End (each drawn), for files a user may meet at the protocol's name: one long line
// of 4 MiB, 1 MiB and 256 KiB, 4 MiB of 100-byte lines, a sparse file of 3 GiB (read as 4 MiB of NUL
// bytes), and a second showing of the same 1 MiB file in the window already open. Goal: the window
// shown within a second or two (show_s) and each later round of events well under a second
// (events_s), on this machine.
//
// Run by hand, best on an X server (xvfb-run -a env QT_QPA_PLATFORM=xcb build/bench/bench_protocolShow);
// without one it runs on the offscreen platform. Each case runs once; the counters give the seconds
// of elapsed time (_s) and of this process's processor time (_cpu_s), the X server's not included.
#include "classlib/textFileBox.h"
#include "foundation/programState.h"
#include "platform/gui/application.h"
#include "platform/gui/handle_qt.h"
#include "tools/protocol.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

double wall()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double cpu()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

std::string protokollDatei() { return Protokoll::pfad(); }

// The protocol file of a case: `zeilen` lines of `laenge` bytes each (a line end after each where
// `mitEnde`), or a sparse file of `sparse` bytes.
void schreibe(size_t laenge, size_t zeilen, bool mitEnde, off_t sparse = 0)
{
    const int fd = ::open(protokollDatei().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        std::abort();
    if (sparse > 0) {
        if (::ftruncate(fd, sparse) != 0)
            std::abort();
    } else {
        // No blank: the field's wrap finds no place to break a line at and breaks between letters,
        // the slowest way.
        std::string zeile(laenge, 'x');
        if (mitEnde)
            zeile += "\r\n";
        for (size_t n = 0; n < zeilen; ++n)
            if (::write(fd, zeile.data(), zeile.size()) != static_cast<ssize_t>(zeile.size()))
                std::abort();
    }
    ::close(fd);
}

// Waits until the window is on the screen and has drawn its field.
void gezeigt(TextFileBox& box)
{
    QWidget* fenster = widgetFromHwnd(box.Handle());
    auto* feld = qobject_cast<QPlainTextEdit*>(widgetFromHwnd(box.textControl()->Handle()));
    while (fenster->windowHandle() == nullptr || !fenster->windowHandle()->isExposed())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QApplication::processEvents();
    feld->viewport()->repaint();
}

struct Fall {
    const char* name;
    size_t laenge, zeilen;
    bool mitEnde;
    off_t sparse;
    bool zweimal; // the time of the second showing in the same window
};

void BM_Show(benchmark::State& st, Fall fall)
{
    schreibe(fall.laenge, fall.zeilen, fall.mitEnde, fall.sparse);
    std::unique_ptr<TextFileBox> box;
    ProtokollAnzeige anzeige;
    anzeige.zeige = [&](const std::string&, const std::string& text) {
        if (!box)
            box = std::make_unique<TextFileBox>();
        return box->zeige(text, "Protocol file");
    };
    for (auto _ : st) {
        if (fall.zweimal) {
            zeigeProtokoll(anzeige);
            gezeigt(*box);
        }
        double w0 = wall(), c0 = cpu();
        if (!zeigeProtokoll(anzeige))
            std::abort();
        gezeigt(*box);
        st.counters["show_s"] = wall() - w0;
        st.counters["show_cpu_s"] = cpu() - c0;

        // Later rounds: a new size, then End (to the foot of the text); each drawn.
        QWidget* fenster = widgetFromHwnd(box->Handle());
        auto* feld = qobject_cast<QPlainTextEdit*>(widgetFromHwnd(box->textControl()->Handle()));
        w0 = wall();
        c0 = cpu();
        fenster->resize(500, 400);
        QApplication::processEvents();
        feld->viewport()->repaint();
        QKeyEvent ende(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QApplication::sendEvent(feld, &ende);
        QApplication::processEvents();
        feld->viewport()->repaint();
        st.counters["events_s"] = wall() - w0;
        st.counters["events_cpu_s"] = cpu() - c0;
    }
    box.reset();
    QApplication::processEvents();
    ::unlink(protokollDatei().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    App app(argc, argv);
    resetProgramState();
    char folder[] = "/tmp/mvk_bench_show_XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    state.gcUserPfad = std::string(folder) + "/";
    state.gcPfadProto = std::string(folder) + "/";
    const size_t MiB = size_t{1} << 20;
    for (const Fall& f : {Fall{"4MiB_one_line", 4 * MiB, 1, false, 0, false},
                          Fall{"1MiB_one_line", MiB, 1, false, 0, false},
                          Fall{"256KiB_one_line", 256 << 10, 1, false, 0, false},
                          Fall{"4MiB_of_100_byte_lines", 98, 4 * MiB / 100, true, 0, false},
                          Fall{"3GiB_sparse", 0, 0, false, off_t{3} << 30, false},
                          Fall{"1MiB_one_line_second_show", MiB, 1, false, 0, true}})
        benchmark::RegisterBenchmark(f.name, BM_Show, f)->Iterations(1)->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::unlink(protokollDatei().c_str());
    ::rmdir(folder);
    return 0;
}
