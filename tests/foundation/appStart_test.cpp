// The start method: order of the steps and the two failures that end the program early.
#include "foundation/appStart.h"
#include "foundation/getPfade.h"
#include "platform/sys/files.h"
#include "platform/gui/application.h"
#include "platform/gui/messageBox.h"
#include "platform/gui/window.h"
#include "pravix.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Every start step in s is swapped for a lambda that appends its own name to trace, so a test
// checks the order of calls by comparing trace with a list. Message boxes are caught by a driver
// that records them and answers IDOK.
class AppStartTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // Adding "box:" plus the text to trace places each box among the steps, and boxes keeps
        // the whole request so kind, owner and title can be checked.
        SetMessageBoxDriver([this](const MessageBoxRequest& r) {
            trace.push_back("box:" + r.text);
            boxes.push_back(r);
            return IDOK;
        });
        // pfadeOk and dllOk are read only when the step runs, so a test sets them before run() to
        // pick the step that fails.
        s.getPfade = [this] {
            trace.push_back("getPfade");
            return pfadeOk;
        };
        s.setDllInit = [this] {
            trace.push_back("setdllinit");
            return dllOk ? 1 : 0;
        };
        s.getErrorCode = [this] {
            trace.push_back("geterrorcode");
            return std::string("Lizenzdatei fehlt");
        };
        s.setMultithreading0 = [this] { trace.push_back("setmultithreading(0)"); };
        s.setStaticUse1 = [this] { trace.push_back("setstaticuse(1)"); };
        s.setStringAllocate1 = [this] { trace.push_back("setstringallocate(1)"); };
        s.shellErzeugen = [this](App& a) {
            trace.push_back("shell");
            a.Quit(); // the shell closes at once: the event loop must not block
        };
        s.toolsErzeugen = [this] { trace.push_back("tools"); };
    }
    // The driver's lambda captures this, so it is reset to an empty function before the fixture
    // goes away.
    void TearDown() override { SetMessageBoxDriver({}); }

    // Builds a one-entry argv ({"test", nullptr}, argc 1) and runs appStart over s. QuitRequested
    // is saved because app is destroyed when run returns.
    void run()
    {
        int argc = 1;
        char name[] = "test";
        char* argv[] = {name, nullptr};
        App app(argc, argv);
        appStart(app, s);
        quitRequested = app.QuitRequested();
    }

    StartSchritte s;
    std::vector<std::string> trace;
    std::vector<MessageBoxRequest> boxes;
    bool pfadeOk = true;
    bool dllOk = true;
    bool quitRequested = false;
};

} // namespace

TEST_F(AppStartTest, StepsRunInOrder)
{
    run();
    EXPECT_EQ(trace, (std::vector<std::string>{"getPfade", "setdllinit", "setmultithreading(0)", "setstaticuse(1)",
                                               "setstringallocate(1)", "shell", "tools"}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AppStartTest, FailedFoldersEndBeforeTheLibraryAndAnyWindow)
{
    pfadeOk = false;
    run();
    // No "box:" entry means the failed folder step shows no box of its own here. Neither the
    // library nor any window step is reached.
    EXPECT_EQ(trace, (std::vector<std::string>{"getPfade"}));
    EXPECT_TRUE(quitRequested);
}

TEST_F(AppStartTest, FailedLibraryShowsOneErrorBoxWithItsText)
{
    dllOk = false;
    run();
    // The error text is fetched only after setdllinit returns 0, and it becomes the box text.
    EXPECT_EQ(trace, (std::vector<std::string>{"getPfade", "setdllinit", "geterrorcode", "box:Lizenzdatei fehlt"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBoxRequest::Kind::Error);
    // No owner, since the box comes before the shell makes a window.
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_TRUE(quitRequested);
}

TEST(RuntimeFormats, DatesDayFirstWithCenturyAndPoints)
{
    std::tm t {};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 5;
    t.tm_hour = 17;
    t.tm_min = 4;
    t.tm_sec = 9;
    // Day and month are padded to two digits: 5 January 2026 at 17:04:09 gives "05.01.2026" and
    // "17:04:09".
    EXPECT_EQ(datumText(t), "05.01.2026");
    EXPECT_EQ(zeitText(t), "17:04:09");
    setzeLaufzeitFormate();
    char buf[16];
    // Even after setzeLaufzeitFormate, snprintf still writes a point as the decimal separator.
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    EXPECT_STREQ(buf, "2.5");
}

TEST_F(AppStartTest, ProgramFolderWithoutDriveKindStopsTheStartWithTheFolderStepsBox)
{
    // The folder step itself fails: one information box, the library never started, no window.
    SetDriveTypeProbe([](const std::string&) { return DRIVE_UNKNOWN; });
    PfadeUmgebung env;
    env.cProgOrdner = "/nowhere/prog/";
    s.getPfade = [&] { return getPfade(env); };
    run();
    // The probe is reset before the assertions, so a failing ASSERT cannot leave it set.
    SetDriveTypeProbe({});
    EXPECT_EQ(trace, (std::vector<std::string>{"box:Error on access to directory\n/nowhere/prog/"}));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, MessageBoxRequest::Kind::Info);
    EXPECT_EQ(boxes[0].title, "Morvaskel");
}

// With the library's event loop on, a library call hands pending window messages on, so a running
// operation keeps its window alive (timer ticks, repaints).
namespace {
// Counts WM_USER + 7 as it arrives, then hands every message on to TopAppWindow.
class CountingWindow : public TopAppWindow {
public:
    int userMessages = 0;
    LRESULT Dispatch(Event& e) override
    {
        if (e.Message() == WM_USER + 7)
            ++userMessages;
        return TopAppWindow::Dispatch(e);
    }
};
} // namespace

TEST(AppStartLibrary, LibraryCallsHandPendingMessagesOnWhileTheEventLoopIsOn)
{
    // The library must start, since convntvbin2ascii depends on it.
    ASSERT_NE(StartSchritte::standard().setDllInit(), 0);
    CountingWindow w;
    const std::string src = std::string(MVK_SOURCE_DIR) + "/resources/samples/nested.gsb";
    // The process id in the name keeps parallel runs apart, and the file is removed at the end.
    const std::string dst = (std::filesystem::temp_directory_path() /
                             ("mvk_eventloop_" + std::to_string(::getpid()) + ".gsa")).string();

    // The message is posted only once. With the event loop off, the conversion leaves it pending
    // (count 0). With it on, the conversion dispatches it (count 1).
    PostMessage(w.Handle(), WM_USER + 7, 0, 0);
    seteventloop(0);
    ASSERT_NE(convntvbin2ascii(src.c_str(), dst.c_str()), 0);
    EXPECT_EQ(w.userMessages, 0);

    seteventloop(1);
    ASSERT_NE(convntvbin2ascii(src.c_str(), dst.c_str()), 0);
    seteventloop(0);
    EXPECT_EQ(w.userMessages, 1);
    std::filesystem::remove(dst);
}
