// The three map views as windows opened by the tools window's start buttons: registry row, Window
// menu mark, overlay controls, reading a file (protocol, success box, counts), the blink of the
// long maps, the stop button during a long map, and closing.
#include "platform/gui/winapi.h"
#include "tests/tools/toolsTestSupport.h"
#include "tests/tools/toolsWindowFixture.h"
#include "tools/windowText.h"
#include "views/cawGitter.h"
#include "views/cawPoly.h"
#include "views/fensterFabrik.h"

#include <gmock/gmock.h>

namespace {

class Karten : public ToolsWindowTest {
protected:
    void SetUp() override
    {
        ToolsWindowTest::SetUp();
        fensterFabrikenAnmelden();
    }
    CawFenster* ansicht(const std::string& id) const
    {
        WerkzeugFenster* w = nullptr;
        if (!shell->winGet(id, w))
            return nullptr;
        return dynamic_cast<CawFenster*>(w);
    }
};

} // namespace

TEST_F(Karten, EveryStartButtonOpensItsViewWhichRegistersAndCloses)
{
    const struct {
        const char* knopf;
        const char* id;
        const char* menue;
        size_t elemente;
    } faelle[] = {{"BUTGITTERSTART", "GITTER", "MENUE1_3_2", 4},
                  {"BUTPOLYSTART", "POLY", "MENUE1_3_3", 5},
                  {"BUTSHIFTSTART", "SHIFT", "MENUE1_3_4", 5}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.id);
        sounds.clear();
        tools->button(f.knopf)->Click(); // no file chosen: the view opens, one notice follows
        CawFenster* v = ansicht(f.id);
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(v->IsVisible());
        EXPECT_EQ(sounds, (std::vector<std::string>{"SystemExclamation"}));
        EXPECT_EQ(state.gaFenster.back().nKind, 2);
        EXPECT_TRUE(shell->menue()->isChecked(f.menue));
        EXPECT_EQ(v->elementAnzahl(), f.elemente);
        EXPECT_EQ(v->Caption(), fensterText(v->aTexte(), 1));
        EXPECT_FALSE(v->isPainted());
        // The close button stands 4 pixels from the right edge, the help button left of it.
        const RECT c = v->CanvasArea();
        EXPECT_EQ(v->element(0)->Origin().x, c.right - 84);
        EXPECT_EQ(v->element(1)->Origin().x, c.right - 148);
        EXPECT_EQ(v->element(2)->Origin().x, 4);
        v->butBeenden();
        ProcessPendingMessages();
        EXPECT_EQ(ansicht(f.id), nullptr);
        EXPECT_FALSE(shell->menue()->isChecked(f.menue));
    }
    const std::string ini = readFile(userPfad() + "morvaskel.ini");
    for (const char* s : {"[Gitter]", "[Poly]", "[Shift]"})
        EXPECT_NE(ini.find(s), std::string::npos) << s;
}

// STATUSDESC of the three views: the description of the given control's label becomes the control
// text of the shell's status bar and shows there.
TEST_F(Karten, StatusDescPutsTheControlsDescriptionIntoTheStatusBar)
{
    StatusBar2* bar = shell->statusBar();
    ASSERT_NE(bar, nullptr);
    const struct {
        const char* knopf;
        const char* id;
    } faelle[] = {{"BUTGITTERSTART", "GITTER"}, {"BUTPOLYSTART", "POLY"}, {"BUTSHIFTSTART", "SHIFT"}};
    for (const auto& f : faelle) {
        const char* knopf = f.knopf;
        SCOPED_TRACE(knopf);
        tools->button(knopf)->Click();
        CawFenster* v = ansicht(f.id);
        ASSERT_NE(v, nullptr);
        Control* schliessen = v->element(0);
        Control* hilfe = v->element(1);
        const std::string d0 = schliessen->GetHyperLabel().Description;
        const std::string d1 = hilfe->GetHyperLabel().Description;
        ASSERT_FALSE(d0.empty());
        ASSERT_NE(d0, d1);
        v->statusDesc(hilfe);
        EXPECT_EQ(bar->ControlText(), d1);
        EXPECT_EQ(bar->GetText(), d1);
        v->statusDesc(schliessen);
        EXPECT_EQ(bar->GetText(), d0);
        // The cursor text has a label of its own given here: its description shows.
        Control* cursor = v->element(2);
        cursor->SetHyperLabel(HyperLabel{"CURSOR", "", std::string("Position of ") + knopf, ""});
        v->statusDesc(cursor);
        EXPECT_EQ(bar->ControlText(), std::string("Position of ") + knopf);
        v->statusDesc(nullptr);
        EXPECT_EQ(bar->ControlText(), std::string("Position of ") + knopf);
        v->butBeenden();
        ProcessPendingMessages();
    }
}

TEST_F(Karten, SubGridMapReadsTheChosenFileAndCountsItsGrids)
{
    writeFile(user("n.gsb"), readFile(sample("nested.gsb")));
    waehle("BUTGITTEROPEN", user("n.gsb"));
    const std::string vorher = protokoll();
    sounds.clear();
    tools->button("BUTGITTERSTART")->Click();
    CawFenster* v = ansicht("GITTER");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isPainted());
    EXPECT_EQ(sounds, (std::vector<std::string>{"SystemAsterisk"}));
    EXPECT_EQ(v->lauf().gitter().gitterAnzahl(), 4u);
    ProcessPendingMessages();
    EXPECT_EQ(v->element(3)->TextValue(), "4 " + fensterText(v->aTexte(), 5));
    EXPECT_THAT(protokoll().substr(vorher.size()), ::testing::HasSubstr(user("n.gsb")));
    EXPECT_FALSE(state.glBusy);
    EXPECT_EQ(aktiv().size(), tools->controls().size()); // every control enabled again
}

// A long map: the view and the tools window are off while it draws, except the map's own stop
// button; afterwards everything is on again and the icon button visible.
TEST_F(Karten, ValidityMapSwitchesThePanelOffExceptItsStopButton)
{
    writeFile(user("n.gsb"), readFile(sample("nested.gsb")));
    waehle("BUTPOLYOPEN", user("n.gsb"));
    tools->button("BUTPOLYSTART")->Click();
    ProcessPendingMessages();
    CawFenster* v = ansicht("POLY");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isPainted());
    // The switches of the run's busy frame.
    v->controlsAusschalten();
    EXPECT_THAT(aktiv(), ::testing::Contains("BUTPOLYSTOP"));
    EXPECT_THAT(aktiv(), ::testing::Not(::testing::Contains("BUTSHIFTSTOP")));
    EXPECT_THAT(aktiv(), ::testing::Not(::testing::Contains("BUTPOLYSTART")));
    EXPECT_FALSE(v->IsEnabled());
    EXPECT_EQ(GetWindowStyleBits(v->Handle()) & WS_SYSMENU, 0);
    v->butBeenden(); // refused while the run is on
    EXPECT_EQ(ansicht("POLY"), v);
    v->controlsEinschalten();
    EXPECT_TRUE(tools->control("BUTICON")->IsVisible());
    // The blink of the long maps on their timer ticks: each tick turns the icon over (where the blink
    // stands depends on how many ticks the drawing itself took).
    SendMessage(v->Handle(), WM_TIMER, 1, 0);
    const bool nachEinemTick = tools->control("BUTICON")->IsVisible();
    SendMessage(v->Handle(), WM_TIMER, 1, 0);
    EXPECT_NE(tools->control("BUTICON")->IsVisible(), nachEinemTick) << "the icon does not blink";
    EXPECT_FALSE(state.glBusy);
    EXPECT_EQ(aktiv().size(), tools->controls().size()); // every control enabled again
    EXPECT_TRUE(v->IsEnabled());
    EXPECT_NE(GetWindowStyleBits(v->Handle()) & WS_SYSMENU, 0);
}
