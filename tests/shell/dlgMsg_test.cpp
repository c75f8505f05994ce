// The message service: boxes stacked at the top left in each message's order, the count-down
// through the test clock, the sounds, the error-shown flag.
#include "tests/common/guardTime.h"
#include "tests/common/realInput.h"
#include "tests/common/showWatch.h"
#include "shellFixture.h"

#include "foundation/language.h"
#include "graphics/imageBmp.h"
#include "platform/gui/windowPicture.h"
#include "platform/gui/controls.h"
#include "platform/gui/handle_qt.h"
#include "platform/gui/winapi.h"

#include <QApplication>
#include <QTest>

#include <functional>

namespace {

class DlgMsgTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        TimerClock::UseManual(true);
        state.gaSprachen = spracheTabelleLaden(state.gcProgPfad);
        state.gcSprache = "eng";
        msg = std::make_unique<DlgMsg>();
        state.goDlgMsg = msg.get();
    }
    void TearDown() override
    {
        msg.reset();
        ShellTest::TearDown();
    }
    static RECT rect(Window* w)
    {
        RECT r{};
        GetWindowRect(w->Handle(), &r);
        return r;
    }
    std::unique_ptr<DlgMsg> msg;
};

TEST_F(DlgMsgTest, EachMessageStandsAtTheTopLeftWithTheOtherVisibleBoxesBelowIt)
{
    WaitBox* f = msg->boxFehler();
    WaitBox* e = msg->boxErfolg();
    WaitBox* h = msg->boxHinweis();
    EXPECT_FALSE(f->IsVisible() || e->IsVisible() || h->IsVisible());
    EXPECT_EQ(msg->getFehler(), "xxx");

    msg->meldungErfolg("Done.");
    msg->meldungFehler("File missing:\r\nnothing.gsb");
    // Error on top, the success box below it, the notice box hidden.
    EXPECT_EQ(rect(f).left, 10);
    EXPECT_EQ(rect(f).top, 10);
    EXPECT_EQ(rect(e).left, 10);
    EXPECT_EQ(rect(e).top, rect(f).bottom);
    EXPECT_FALSE(h->IsVisible());
    EXPECT_EQ(msg->getFehler(), "File missing:\r\nnothing.gsb");

    // A notice with all three boxes visible: notice, success, error.
    msg->meldungHinweis("Look here.");
    EXPECT_EQ(rect(h).top, 10);
    EXPECT_EQ(rect(e).top, rect(h).bottom);
    EXPECT_EQ(rect(f).top, rect(e).bottom);
    // A success: success, notice, error.
    msg->meldungErfolg("Done again.");
    EXPECT_EQ(rect(e).top, 10);
    EXPECT_EQ(rect(h).top, rect(e).bottom);
    EXPECT_EQ(rect(f).top, rect(h).bottom);
    EXPECT_EQ(sounds, (std::vector<std::string>{"SystemAsterisk", "SystemHand", "SystemExclamation", "SystemAsterisk"}));
    // The boxes keep the text column of 300 pixels with the picture right of it.
    EXPECT_EQ(f->boxWidth(), 300);
    EXPECT_EQ(f->imageWidth(), 64);
}

// Each box shows the picture of its class, at its place right of the text column, pixel for pixel.
TEST_F(DlgMsgTest, EachBoxShowsThePictureOfItsClass)
{
    const struct {
        const char* what;
        ResourcePicture picture;
        int bits;
        WaitBox* box;
        std::function<void()> melde;
    } faelle[] = {
        {"bmpFehler", BmpFehler(), 8, msg->boxFehler(), [this] { msg->meldungFehler("Broken."); }},
        {"bmpErfolg", BmpErfolg(), 8, msg->boxErfolg(), [this] { msg->meldungErfolg("Done."); }},
        {"bmpHinweis", BmpHinweis(), 24, msg->boxHinweis(), [this] { msg->meldungHinweis("Look."); }},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(f.picture.name(), f.what);
        ASSERT_TRUE(f.picture.isValid());
        EXPECT_EQ(f.picture.width(), 64);
        EXPECT_EQ(f.picture.height(), 64);
        EXPECT_EQ(f.picture.bitsPerPixel(), f.bits);
        PixelBuffer expected;
        ASSERT_TRUE(decodeBmp(reinterpret_cast<const std::uint8_t*>(f.picture.data().data()), f.picture.data().size(),
                              expected));

        f.melde();
        QApplication::processEvents();
        PixelBuffer shown;
        ASSERT_TRUE(WindowPicture(*f.box, false, shown));
        Control* bild = f.box->pictureControl();
        ASSERT_NE(bild, nullptr);
        EXPECT_EQ(bild->Size().cx, 64);
        EXPECT_EQ(bild->Size().cy, 64);
        // Origins count from the lower left, y upward; the picture is read from the top left.
        const int left = static_cast<int>(bild->Origin().x);
        const int top = shown.height - static_cast<int>(bild->Origin().y) - 64;
        EXPECT_EQ(left, 10 + 300 + 10); // right of the text column
        ASSERT_GE(top, 0);
        ASSERT_LE(left + 64, shown.width);
        ASSERT_LE(top + 64, shown.height);
        int anders = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                anders += (shown.pixel(left + x, top + y) & 0xFFFFFFu) != (expected.pixel(x, y) & 0xFFFFFFu) ? 1 : 0;
        EXPECT_EQ(anders, 0);
    }
}

TEST_F(DlgMsgTest, TheBoxCountsDownInItsCaptionAndHidesAfterFifteenSeconds)
{
    WaitBox* f = msg->boxFehler();
    TimerClock::Advance(5000); // the timers run from the start, shown or not
    msg->meldungFehler("Broken.");
    EXPECT_EQ(f->Caption(), "Error -- 15");
    TimerClock::Advance(1000);
    EXPECT_EQ(f->Caption(), "Error -- 15");
    TimerClock::Advance(1000);
    EXPECT_EQ(f->Caption(), "Error -- 14");
    // The same text again restarts the count-down and plays the sound again.
    msg->meldungFehler("Broken.");
    EXPECT_EQ(f->Caption(), "Error -- 15");
    EXPECT_EQ(sounds.size(), 2u);
    TimerClock::Advance(15000);
    EXPECT_TRUE(f->IsVisible());
    EXPECT_EQ(f->Caption(), "Error -- 1");
    TimerClock::Advance(1000);
    EXPECT_FALSE(f->IsVisible()); // the 16th tick after the message
    EXPECT_EQ(f->timer(), 0);
    // A hidden box keeps its last text and is shown again by the next message of its kind.
    msg->meldungFehler("Broken.");
    EXPECT_TRUE(f->IsVisible());
}

// After a language change the next message shows every box with the caption of the new language.
TEST_F(DlgMsgTest, TheBoxesTakeTheCaptionsOfANewLanguageWithTheNextMessage)
{
    msg->meldungErfolg("Done.");
    EXPECT_EQ(msg->boxErfolg()->Caption(), "Success -- 15");
    state.gcSprache = "ger";
    msg->meldungFehler("Kaputt.");
    EXPECT_EQ(msg->boxFehler()->Caption(), "Fehler -- 15");
    EXPECT_EQ(msg->boxErfolg()->Caption(), "Erfolg -- 15");
    EXPECT_EQ(msg->boxHinweis()->Caption(), "Hinweis -- 15");
}

TEST_F(DlgMsgTest, AnUnforcedErrorIsDroppedOnceAnErrorWasShown)
{
    struct Step {
        std::optional<bool> status; // STATUSFEHLER before the message
        bool force;
        bool shown;
    };
    const Step steps[] = {
        {std::nullopt, false, true}, // before any error: shown, and the flag is set
        {std::nullopt, false, false},
        {std::nullopt, true, true},
        {false, false, true},
        {std::nullopt, false, false},
    };
    int n = 0;
    for (const Step& s : steps) {
        if (s.status)
            msg->statusFehler(*s.status);
        msg->hideFehler();
        const size_t before = sounds.size();
        msg->meldungFehler("Error " + std::to_string(++n), "SystemHand", s.force);
        EXPECT_EQ(msg->boxFehler()->IsVisible(), s.shown) << "step " << n;
        EXPECT_EQ(sounds.size(), before + (s.shown ? 1 : 0)) << "step " << n;
        EXPECT_TRUE(msg->statusFehler());
    }
    EXPECT_EQ(msg->getFehler(), "Error 4");
}


// The offscreen platform activates every window it shows, whatever it is asked; there the test sees
// that each box is shown without activation, on a real X server (the ctest entry under Xvfb) also
// that the active window and its focus widget stay as they were.
TEST_F(DlgMsgTest, NoMessageTakesTheFocusFromTheWindowTheUserWorksIn)
{
    TopAppWindow work;
    work.Size(SIZE{400, 200});
    SingleLineEdit edit(&work, 1, POINT{10, 10}, SIZE{200, 24});
    work.Show();
    QWidget* top = widgetFromHwnd(work.Handle());
    QWidget* field = widgetFromHwnd(edit.Handle());
    top->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(top, wholeWin::kGuardMs));
    edit.SetFocus();
    ASSERT_EQ(QApplication::focusWidget(), field);
    ShowWatch watch;
    for (WaitBox* b : {msg->boxFehler(), msg->boxErfolg(), msg->boxHinweis()})
        widgetFromHwnd(b->Handle())->installEventFilter(&watch);

    msg->meldungFehler("Broken.");
    msg->meldungErfolg("Done.");
    msg->meldungHinweis("Look here.");
    msg->meldungFehler("Broken."); // again, with all three boxes visible
    EXPECT_TRUE(msg->boxFehler()->IsVisible() && msg->boxErfolg()->IsVisible() && msg->boxHinweis()->IsVisible());
    EXPECT_EQ(watch.log, (std::vector<bool>{true, true, true}));
    if (QGuiApplication::platformName() != "offscreen") {
        // Every activation the window system reports for the shows has come once it has handled
        // what was asked of it before now.
        ASSERT_TRUE(xInputHandled());
        EXPECT_EQ(QApplication::activeWindow(), top);
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
}

TEST_F(DlgMsgTest, DestroyReleasesTheBoxesAndTheGlobal)
{
    msg->meldungHinweis("x");
    msg->destroy();
    EXPECT_EQ(state.goDlgMsg, nullptr);
    EXPECT_EQ(msg->boxHinweis(), nullptr);
    msg->meldungHinweis("y"); // harmless after destroy
}

} // namespace
