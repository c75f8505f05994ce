// The six result dialogs as windows, started from the tools window: their frame (form, registry,
// Window menu, placement, close), the wiring of their runs (result text shown, protocol entry,
// messages, the busy state and the enabled set during a run, the icon blink) and one road through
// the program as a user takes it, from choosing a sample grid to importing a sub-grid.
#include "operations/dlgExtract.h"
#include "platform/gui/winapi.h"
#include "tests/tools/toolsTestSupport.h"
#include "tests/tools/toolsWindowFixture.h"
#include "tools/windowText.h"
#include "views/fensterFabrik.h"
#include "tests/common/shellWord.h"

#include <gmock/gmock.h>

namespace {

class Dialoge : public ToolsWindowTest {
protected:
    void SetUp() override
    {
        ToolsWindowTest::SetUp();
        fensterFabrikenAnmelden();
    }
    // The open dialog of the id, null when there is none.
    DlgOperation* dialog(const std::string& id) const
    {
        WerkzeugFenster* w = nullptr;
        if (!shell->winGet(id, w))
            return nullptr;
        return dynamic_cast<DlgOperation*>(w);
    }
    // The fields of a conversion filled through the file dialog.
    void asciiNachBinaer(const std::string& ziel)
    {
        waehle("BUTASCIIOPEN", sample("nested.gsa"));
        waehle("BUTASCIICREATE", ziel);
    }
    // The caption's close box is there.
    static bool schliessbar(DlgOperation* d) { return (GetWindowStyleBits(d->Handle()) & WS_SYSMENU) != 0; }
    // TRUE when the program is idle again: nothing busy, the panel and the shell on.
    void erwarteRuhe(DlgOperation* d)
    {
        EXPECT_FALSE(state.glBusy);
        EXPECT_EQ(aktiv().size(), tools->controls().size()); // every control enabled again
        EXPECT_TRUE(tools->control("BUTICON")->IsVisible());
        EXPECT_TRUE(shell->IsCloseBoxEnabled());
        if (d != nullptr) {
            EXPECT_TRUE(schliessbar(d));
            EXPECT_TRUE(d->butBeendenKnopf()->IsEnabled());
        }
    }
};

} // namespace

TEST_F(Dialoge, EveryDialogHasItsFormRegistryRowMenuMarkAndCloses)
{
    for (Operation op : dialogOperationen()) {
        const OperationDaten& dd = operationDaten(op);
        SCOPED_TRACE(dd.cId);
        sounds.clear();
        tools->starte(op); // the fields are empty: the dialog opens, a notice follows
        DlgOperation* d = dialog(dd.cId);
        ASSERT_NE(d, nullptr);
        EXPECT_TRUE(MissingLayoutIds(*d).empty());
        EXPECT_TRUE(d->LayoutError().empty()) << d->LayoutError();
        EXPECT_TRUE(d->IsVisible());
        EXPECT_EQ(d->Caption(), fensterText(d->aTexte(), 1));
        EXPECT_TRUE(shell->menue()->isChecked(dd.cMenue));
        EXPECT_EQ(state.gaFenster.back().cName, dd.cName);
        EXPECT_EQ(state.gaFenster.back().nKind, 1);
        EXPECT_EQ(sounds.size(), 1u);
        EXPECT_TRUE(d->oErgebnis()->TextValue().empty());
        // The result field fills the window above the two buttons.
        const RECT c = d->CanvasArea();
        EXPECT_EQ(d->oErgebnis()->Size().cx, c.right - c.left - 6);
        EXPECT_GE(d->Size().cy, 300);
        d->butBeenden();
        ProcessPendingMessages();
        EXPECT_EQ(dialog(dd.cId), nullptr);
        EXPECT_FALSE(shell->menue()->isChecked(dd.cMenue));
    }
    // Each closed dialog stored its placement, and a new one comes back there.
    const std::string ini = readFile(userPfad() + "morvaskel.ini");
    for (Operation op : dialogOperationen())
        EXPECT_NE(ini.find(std::string("[") + operationDaten(op).cSektion + "]"), std::string::npos)
            << operationDaten(op).cSektion;
    tools->starte(Operation::Ascii);
    DlgOperation* d = dialog("ASCII");
    ASSERT_NE(d, nullptr);
    const POINT o = d->Origin();
    const SIZE s = d->Size();
    d->butBeenden();
    ProcessPendingMessages();
    tools->starte(Operation::Ascii);
    d = dialog("ASCII");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Origin().x, o.x);
    EXPECT_EQ(d->Origin().y, o.y);
    EXPECT_EQ(d->Size().cx, s.cx);
    EXPECT_EQ(d->Size().cy, s.cy);
}

// STATUSDESC: the description of the given control's label, as the control holds it now, becomes
// the control text of the shell's status bar and shows there.
TEST_F(Dialoge, StatusDescPutsTheControlsDescriptionIntoTheStatusBar)
{
    StatusBar2* bar = shell->statusBar();
    ASSERT_NE(bar, nullptr);
    for (Operation op : dialogOperationen()) {
        const OperationDaten& dd = operationDaten(op);
        SCOPED_TRACE(dd.cId);
        tools->starte(op);
        DlgOperation* d = dialog(dd.cId);
        ASSERT_NE(d, nullptr);
        const std::string ergebnis = d->oErgebnis()->GetHyperLabel().Description;
        const std::string beenden = d->butBeendenKnopf()->GetHyperLabel().Description;
        ASSERT_FALSE(ergebnis.empty());
        ASSERT_NE(ergebnis, beenden);
        d->statusDesc(d->oErgebnis());
        EXPECT_EQ(bar->ControlText(), ergebnis);
        EXPECT_EQ(bar->GetText(), ergebnis);
        d->statusDesc(d->butBeendenKnopf());
        EXPECT_EQ(bar->ControlText(), beenden);
        // A label changed since the language was loaded: its description as it stands now.
        HyperLabel label = d->oErgebnis()->GetHyperLabel();
        label.Description = std::string("Ergebnis von ") + dd.cId;
        d->oErgebnis()->SetHyperLabel(label);
        d->statusDesc(d->oErgebnis());
        EXPECT_EQ(bar->GetText(), label.Description);
        // No control: the status bar keeps its text.
        d->statusDesc(nullptr);
        EXPECT_EQ(bar->ControlText(), label.Description);
        d->butBeenden();
        ProcessPendingMessages();
    }
}

// A run shows its result, adds exactly the result and two line breaks to the protocol, shows one
// success box, and leaves the program idle; during the run only the always-usable controls of the
// tools window are on and the dialog cannot be closed.
TEST_F(Dialoge, ConversionRunShowsResultWritesProtocolAndRestoresIdle)
{
    asciiNachBinaer(user("out.gsb"));
    const std::string vorher = protokoll();
    std::vector<std::string> aktivWaehrend;
    bool schliessbarWaehrend = true;
    beiTon = [&](const std::string& ton) {
        if (ton == "SystemAsterisk") {
            aktivWaehrend = aktiv();
            schliessbarWaehrend = schliessbar(dialog("ASCII")) || dialog("ASCII")->butBeendenKnopf()->IsEnabled();
        }
    };
    sounds.clear();
    tools->button("BUTASCIISTART")->Click();
    beiTon = nullptr;
    DlgOperation* d = dialog("ASCII");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(sounds, (std::vector<std::string>{"SystemAsterisk"}));
    EXPECT_EQ(erfolgText(), ersetzeAlle(fensterText(d->aTexte(), 5), sample("nested.gsa")));
    const std::string ergebnis = d->oErgebnis()->TextValue();
    EXPECT_EQ(ergebnis, d->lauf().ergebnis());
    EXPECT_EQ(ergebnis.rfind(fensterText(d->aTexte(), 2), 0), 0u);
    EXPECT_EQ(protokoll(), vorher + ergebnis + "\r\n\r\n");
    EXPECT_EQ(readFile(user("out.gsb")), readFile(sample("nested.gsb")));
    EXPECT_EQ(aktivWaehrend, (std::vector<std::string>{"BUTINFO", "BUTHILFE", "BUTONLINEINFO", "BUTICON",
                                                       "FTXTDAUER", "BUTMERCATOR", "BUTGAUSS", "BUTHELMERT"}));
    EXPECT_FALSE(schliessbarWaehrend);
    erwarteRuhe(d);

    // The same files again: the repeat question; No changes nothing.
    answer = IDNO;
    boxes.clear();
    sounds.clear();
    tools->button("BUTASCIISTART")->Click();
    EXPECT_EQ(boxes, (std::vector<std::string>{fensterText(d->aTexte(), 7)}));
    EXPECT_EQ(boxOwners.back(), nullptr); // the question box has no owner window
    EXPECT_EQ(sounds, std::vector<std::string>{"SystemQuestion"}); // only the question's beep
    EXPECT_EQ(protokoll(), vorher + ergebnis + "\r\n\r\n");
    erwarteRuhe(d);
}

// A failing run: one forced error box naming the file, an empty result field, no protocol entry,
// and the program idle again.
TEST_F(Dialoge, FailingRunGivesOneErrorAndAnEmptyResult)
{
    writeFile(user("a.gsb"), readFile(sample("simple.gsb")));
    waehle("BUTANALYSEOPEN", user("a.gsb"));
    tools->button("BUTANALYSESTART")->Click();
    DlgOperation* d = dialog("ANALYSE");
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(d->oErgebnis()->TextValue().empty());
    writeFile(user("a.gsb"), "broken now\n");
    const std::string vorher = protokoll();
    answer = IDYES; // analyse the same file again
    sounds.clear();
    tools->button("BUTANALYSESTART")->Click();
    EXPECT_EQ(sounds, (std::vector<std::string>{"SystemQuestion", "SystemHand"}));
    EXPECT_THAT(fehlerText(), ::testing::StartsWith(user("a.gsb") + ":"));
    EXPECT_EQ(d->oErgebnis()->TextValue(), "");
    EXPECT_EQ(protokoll(), vorher);
    erwarteRuhe(d);
}

TEST_F(Dialoge, LongRunsBlinkTheIconButtonOnTheirTimerTicks)
{
    tools->starte(Operation::Extract);
    tools->starte(Operation::Analyse);
    tools->starte(Operation::Ascii);
    DlgOperation* extract = dialog("EXTRACT");
    DlgOperation* analyse = dialog("ANALYSE");
    DlgOperation* ascii = dialog("ASCII");
    ASSERT_NE(extract, nullptr);
    ASSERT_NE(analyse, nullptr);
    ASSERT_NE(ascii, nullptr);
    Control* icon = tools->control("BUTICON");
    // The analysis does not blink; another timer changes nothing; each operation keeps its own
    // blink state (the conversion's first tick hides the icon, whatever the extraction's state).
    const struct {
        DlgOperation* fenster;
        WPARAM timer;
        bool sichtbar;
    } ticks[] = {{analyse, 1, true}, {extract, 1, false}, {extract, 1, true}, {extract, 2, true},
                 {extract, 1, false}, {ascii, 1, false},  {ascii, 1, true}};
    for (size_t i = 0; i < std::size(ticks); ++i) {
        SendMessage(ticks[i].fenster->Handle(), WM_TIMER, ticks[i].timer, 0);
        EXPECT_EQ(icon->IsVisible(), ticks[i].sichtbar) << "tick " << i;
    }
}

TEST_F(Dialoge, LanguageChangeRelabelsAndRebuildsTheResultWithoutWritingTheTarget)
{
    const std::string ziel = user("out.gsb");
    asciiNachBinaer(ziel);
    tools->button("BUTASCIISTART")->Click();
    DlgOperation* d = dialog("ASCII");
    ASSERT_NE(d, nullptr);
    const std::string englisch = d->oErgebnis()->TextValue();
    // The user changes the target after the run; the language change must not write it again.
    writeFile(ziel, readFile(sample("simple.gsb")));
    const std::string geaendert = readFile(ziel);
    state.gcSprache = "ger";
    sounds.clear();
    shell->sprache();
    d->sprache();
    EXPECT_EQ(d->Caption(), fensterText(d->aTexte(), 1));
    EXPECT_NE(d->oErgebnis()->TextValue(), englisch);
    EXPECT_EQ(readFile(ziel), geaendert);
    EXPECT_TRUE(sounds.empty()); // no success box
    erwarteRuhe(d);
}

// The road a user takes through the program: choose the sample ASCII grid with the tools window's
// button, convert it to binary, analyse the result, extract an area, export a sub-grid and import
// it into another file. gdalinfo reads every binary file written; the protocol holds every choice
// and every result in order.
TEST_F(Dialoge, EndToEndThroughTheToolsWindow)
{
    std::string erwartet;
    auto gewaehlt = [&](const std::string& pfad) {
        erwartet += ersetzeErstes(fensterText(tools->aTexte(), 7), pfad) + "\r\n\r\n\r\n";
    };
    auto ergebnis = [&](const char* id) {
        DlgOperation* d = dialog(id);
        EXPECT_NE(d, nullptr) << id;
        if (d == nullptr)
            return std::string();
        EXPECT_EQ(d->lauf().ergebnis(), d->oErgebnis()->TextValue()) << id;
        erwartet += d->oErgebnis()->TextValue() + "\r\n\r\n";
        return d->oErgebnis()->TextValue();
    };
    auto gdal = [](const std::string& file) {
        if (std::system("gdalinfo --version > /dev/null 2>&1") != 0)
            return;
        EXPECT_EQ(std::system(("gdalinfo " + shellWord(file) + " > /dev/null 2>&1").c_str()), 0) << file;
    };

    // 1. ASCII to binary.
    const std::string gsb = user("NTv2_a2b.gsb");
    asciiNachBinaer(gsb);
    gewaehlt(sample("nested.gsa"));
    gewaehlt(gsb);
    tools->button("BUTASCIISTART")->Click();
    ergebnis("ASCII");
    EXPECT_EQ(readFile(gsb), readFile(sample("nested.gsb")));
    gdal(gsb);

    // 2. Analyse the new file.
    waehle("BUTANALYSEOPEN", gsb);
    gewaehlt(gsb);
    tools->button("BUTANALYSESTART")->Click();
    EXPECT_THAT(ergebnis("ANALYSE"), ::testing::HasSubstr(gsb));

    // 3. Extract an area typed into the bounds fields.
    waehle("BUTEXTRACTOPEN", gsb);
    waehle("BUTEXTRACTCREATE", user("cut.gsb"));
    gewaehlt(gsb);
    gewaehlt(user("cut.gsb"));
    setze("SLEEXTRACTWEST", "10,5");
    setze("SLEEXTRACTEAST", "12.5");
    setze("SLEEXTRACTSOUTH", "46.5");
    setze("SLEEXTRACTNORTH", "48.5");
    tools->button("BUTEXTRACTSTART")->Click();
    const std::string cut = ergebnis("EXTRACT");
    EXPECT_THAT(cut, ::testing::HasSubstr("10.5"));
    gdal(user("cut.gsb"));

    // 4. Export sub-grid 2.
    waehle("BUTEXPORTOPENQUELL", gsb);
    waehle("BUTEXPORTCREATEZIEL", user("NTv2_export.gsb"));
    gewaehlt(gsb);
    gewaehlt(user("NTv2_export.gsb"));
    setze("SLEEXPORTGITTER", "2");
    tools->button("BUTEXPORTSTART")->Click();
    ergebnis("EXPORT");
    gdal(user("NTv2_export.gsb"));

    // 5. Import it into a copy of the simple grid.
    writeFile(user("target.gsb"), readFile(sample("simple.gsb")));
    waehle("BUTIMPORTOPENZIEL", user("target.gsb"));
    waehle("BUTIMPORTOPENQUELL", user("NTv2_export.gsb"));
    gewaehlt(user("target.gsb"));
    gewaehlt(user("NTv2_export.gsb"));
    setze("SLEIMPORTGITTER", "1");
    tools->button("BUTIMPORTSTART")->Click();
    ergebnis("IMPORT");
    gdal(user("target.gsb"));

    EXPECT_EQ(anzahl("SystemHand"), 0u) << fehlerText();
    EXPECT_EQ(anzahl("SystemAsterisk"), 5u);
    EXPECT_EQ(protokoll(), erwartet);
    erwarteRuhe(dialog("IMPORT"));
}

// A language change after an import rebuilds the text in the new language from the read-only
// steps: the target is not changed a second time, no protocol entry and no message follow.
TEST_F(Dialoge, LanguageChangeAfterAnImportNeverImportsAgain)
{
    writeFile(user("src.gsb"), readFile(sample("nested.gsb")));
    writeFile(user("target.gsb"), readFile(sample("simple.gsb")));
    waehle("BUTEXPORTOPENQUELL", user("src.gsb"));
    waehle("BUTEXPORTCREATEZIEL", user("one.gsb"));
    setze("SLEEXPORTGITTER", "2");
    tools->button("BUTEXPORTSTART")->Click();
    waehle("BUTIMPORTOPENZIEL", user("target.gsb"));
    waehle("BUTIMPORTOPENQUELL", user("one.gsb"));
    setze("SLEIMPORTGITTER", "1");
    tools->button("BUTIMPORTSTART")->Click();
    DlgOperation* d = dialog("IMPORT");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(anzahl("SystemHand"), 0u) << fehlerText();
    const std::string englisch = d->oErgebnis()->TextValue();
    const std::string ziel = readFile(user("target.gsb"));
    const std::string proto = protokoll();
    sounds.clear();
    state.gcSprache = "ger";
    d->sprache();
    EXPECT_EQ(readFile(user("target.gsb")), ziel);
    EXPECT_EQ(protokoll(), proto);
    EXPECT_TRUE(sounds.empty());
    EXPECT_FALSE(d->oErgebnis()->TextValue().empty());
    EXPECT_NE(d->oErgebnis()->TextValue(), englisch);
    erwarteRuhe(d);
}
