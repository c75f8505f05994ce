// Status bar: which text the message area shows for the four text kinds, the message list, the error
// beep and the time-out switch.
#include "classlib/statusBar2.h"

#include "platform/sys/sound.h"

#include <gtest/gtest.h>

namespace {

class Owner : public TopAppWindow {};

class StatusBar2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetSoundSink([this](const std::string&) {
            ++beeps;
            return true;
        });
        SetToneSink([this](DWORD, DWORD) { ++beeps; });
    }
    void TearDown() override
    {
        SetSoundSink(nullptr);
        SetToneSink(nullptr);
    }
    int beeps = 0;
};

TEST_F(StatusBar2Test, ConstructionRemovesTheOwnersPreviousBar)
{
    Owner owner;
    StatusBar first(&owner);
    SetWindowStatusBar(owner, &first);
    StatusBar2 second(&owner);
    EXPECT_EQ(GetWindowStatusBar(owner), nullptr);
    SetWindowStatusBar(owner, &second);
    EXPECT_EQ(GetWindowStatusBar(owner), &second);
    StatusBar2 ownerless(nullptr);
}

TEST_F(StatusBar2Test, HigherKindsStayAndBlankTextsFallBack)
{
    Owner owner;
    StatusBar2 bar(&owner);
    // A control text shown; a menu text is filed but not shown.
    bar.ControlText("Kontrolle");
    bar.MenuText("Menü");
    EXPECT_EQ(bar.GetText(), "Kontrolle");
    EXPECT_EQ(bar.listEntry(1), "Menü");
    EXPECT_EQ(bar.currentKind(), 2);
    // A blank control text: entry 2 still holds the earlier control text, which shows again.
    bar.ControlText("   ");
    EXPECT_EQ(bar.GetText(), "Kontrolle");
    EXPECT_EQ(bar.ControlText(), "   ");
    // An error text wins; a later control text is filed only.
    bar.ErrorText("Fehler");
    bar.ControlText("Neu");
    EXPECT_EQ(bar.GetText(), "Fehler");
    EXPECT_EQ(bar.listEntry(2), "Neu");
    EXPECT_EQ(bar.currentKind(), 4);
    EXPECT_EQ(beeps, 1);
}

TEST_F(StatusBar2Test, EmptyMenuTextsAndTheSearchDownToNothing)
{
    Owner owner;
    StatusBar2 bar(&owner);
    bar.MenuText("");
    EXPECT_EQ(bar.currentKind(), 1);
    EXPECT_EQ(bar.GetText(), "");
    bar.ControlText("");
    EXPECT_EQ(bar.currentKind(), 0);
    EXPECT_EQ(bar.GetText(), "");
}

TEST_F(StatusBar2Test, KindsOutsideTheRangeAndMissingValues)
{
    Owner owner;
    StatusBar2 bar(&owner);
    bar.setMessage(std::string("a"), 0);
    bar.setMessage(std::string("b"), 5);
    bar.setMessage(std::nullopt, 2);
    EXPECT_EQ(bar.currentKind(), 0);
    EXPECT_EQ(bar.GetText(), "");
    bar.setMessage(std::string("ohne Art"));
    EXPECT_EQ(bar.currentKind(), 1);
    EXPECT_EQ(bar.MenuText(), "ohne Art");
}

TEST_F(StatusBar2Test, ErrorBeepAndBlankErrorText)
{
    Owner owner;
    StatusBar2 bar(&owner);
    bar.ErrorText("    ");
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(bar.ErrorText(), "    ");
    EXPECT_EQ(bar.listEntry(4), "");
    EXPECT_EQ(bar.currentKind(), 0);
    bar.ErrorMessageBeep = false;
    bar.ErrorText("Fehler");
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(bar.GetText(), "Fehler");
}

TEST_F(StatusBar2Test, TimeOutSwitch)
{
    Owner owner;
    StatusBar2 bar(&owner);
    bar.TimeOut = 7;
    bar.MenuText("Menü");
    EXPECT_FALSE(bar.timeOutOn());
    bar.ControlText(" ");
    EXPECT_TRUE(bar.timeOutOn());
    StatusBar2 noTimeOut(&owner);
    noTimeOut.ControlText("x");
    EXPECT_FALSE(noTimeOut.timeOutOn());
}

} // namespace
