// Progress-bar methods on the manual timer clock: percentages, the shared tick timer and its flag.
#include "classlib/progressBarExtra.h"

#include "platform/gui/timerClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ProgressBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TimerClock::UseManual(true);
        owner.Size(SIZE{300, 100});
    }
    void TearDown() override { TimerClock::UseManual(false); }
    TopAppWindow owner;
    ProgressBar bar{&owner, 101, POINT{10, 10}, SIZE{200, 20}};
};

// Runs first in a fresh program: no tick has happened and no maximum was set.
TEST_F(ProgressBarTest, StateAtProgramStart)
{
    EXPECT_EQ(progressModuleState().gnProgressTimer, 0u);
    EXPECT_TRUE(progressTimeOk(bar));
    EXPECT_FALSE(progressTimeOk(bar));
    progressUpdate(bar, 37.9); // the maximum is 100: the value is the percentage
    EXPECT_EQ(bar.Position(), 37);
}

TEST_F(ProgressBarTest, PlatformBarKeepsItsPositionInsideTheRange)
{
    EXPECT_EQ(bar.GetRange().Min, 0);
    EXPECT_EQ(bar.GetRange().Max, 100);
    bar.SetRange(Range{10, 1000});
    bar.Position(700);
    EXPECT_EQ(bar.Position(), 700);
    EXPECT_EQ(bar.OldPosition(), 700);
    bar.Position(5000);
    EXPECT_EQ(bar.Position(), 1000);
    bar.Position(-3);
    EXPECT_EQ(bar.Position(), 10);
    bar.Position(700);
    progressStart(bar);
    EXPECT_EQ(bar.GetRange().Min, 0);
    EXPECT_EQ(bar.GetRange().Max, 100);
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(bar.OldPosition(), 0);
}

TEST_F(ProgressBarTest, UpdateShowsTheWholePercentageOfTheMaximum)
{
    progressSetMax(bar, 200, 25);
    progressStart(bar);
    const std::pair<double, int> cases[] = {
        {0, 0}, {1, 0}, {99, 49}, {100, 50}, {101.9, 50}, {199.9, 99}, {200, 100}, {300, 100}, {-5, 0},
    };
    for (const auto& [value, percent] : cases) {
        progressUpdate(bar, value);
        EXPECT_EQ(bar.Position(), percent) << value;
        EXPECT_EQ(bar.OldPosition(), percent) << value;
    }
    // Defaults for values that are not numbers.
    progressSetMax(bar, std::nullopt, std::nan(""));
    EXPECT_EQ(progressModuleState().gfProgressMax, 100);
    EXPECT_EQ(progressModuleState().gnProgressMs, 25u);
    progressUpdate(bar, 42);
    EXPECT_EQ(bar.Position(), 42);
    // A maximum of 0 gives no percentage: the bar stays as it is.
    progressSetMax(bar, 0, 25);
    progressUpdate(bar, 10);
    EXPECT_EQ(bar.Position(), 42);
    progressFinish(bar);
    EXPECT_EQ(bar.Position(), 100);
}

TEST_F(ProgressBarTest, OneSharedTickTimerFromSetMaxToFinishOrDestroy)
{
    const int before = TimerClock::ActiveTimers();
    progressSetMax(bar, 1000, 25);
    const std::uintptr_t timer = progressModuleState().gnProgressTimer;
    ASSERT_NE(timer, 0u);
    EXPECT_EQ(TimerClock::ActiveTimers(), before + 1);
    progressTimeOk(bar); // the flag of the program start

    EXPECT_FALSE(progressTimeOk(bar));
    EXPECT_EQ(TimerClock::Advance(25), 1);
    EXPECT_TRUE(progressTimeOk(bar));
    EXPECT_FALSE(progressTimeOk(bar));
    EXPECT_EQ(TimerClock::Advance(75), 3); // three ticks, one update
    EXPECT_TRUE(progressTimeOk(bar));
    EXPECT_FALSE(progressTimeOk(bar));

    // A second bar shares the timer; the running timer keeps its interval.
    ProgressBar second(&owner, 102, POINT{10, 40}, SIZE{200, 20});
    progressSetMax(second, 50, 500);
    EXPECT_EQ(progressModuleState().gnProgressTimer, timer);
    EXPECT_EQ(progressModuleState().gnProgressMs, 500u);
    EXPECT_EQ(progressModuleState().gfProgressMax, 50);
    EXPECT_EQ(TimerClock::ActiveTimers(), before + 1);
    EXPECT_EQ(TimerClock::Advance(25), 1);
    EXPECT_TRUE(progressTimeOk(second));

    progressUpdate(bar, 10);
    EXPECT_EQ(bar.Position(), 20);
    progressFinish(bar);
    EXPECT_EQ(bar.Position(), 100);
    EXPECT_EQ(progressModuleState().gnProgressTimer, 0u);
    EXPECT_EQ(TimerClock::ActiveTimers(), before);
    TimerClock::Advance(200);
    EXPECT_FALSE(progressTimeOk(bar));

    // The next SetMax starts a new timer with its own interval; Destroy stops it.
    progressSetMax(bar, 100, 40);
    ASSERT_NE(progressModuleState().gnProgressTimer, 0u);
    EXPECT_EQ(TimerClock::Advance(39), 0);
    EXPECT_EQ(TimerClock::Advance(1), 1);
    EXPECT_TRUE(progressTimeOk(bar));
    progressDestroy(bar);
    EXPECT_EQ(bar.Handle(), nullptr);
    EXPECT_EQ(progressModuleState().gnProgressTimer, 0u);
    EXPECT_EQ(TimerClock::ActiveTimers(), before);
    progressSetMax(second, 100, 25);
    EXPECT_NE(progressModuleState().gnProgressTimer, 0u);
    progressFinish(second);
}

} // namespace
