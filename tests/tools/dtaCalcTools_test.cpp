// The tools window itself: its form, the start order of its start buttons, the enabled set during
// a run, the bounds fields, the reset, the stops, the language and the file choices through its
// buttons and the file dialog.
#include "tests/common/realInput.h"
#include "tests/common/require.h"
#include "tests/common/wholeWindow.h"
#include "tests/tools/toolsTestSupport.h"
#include "tests/tools/toolsWindowFixture.h"
#include "tools/toolsWindowData.h"
#include "tools/windowText.h"

#include "platform/gui/handle_qt.h"
#include "platform/gui/window_qt.h"
#include "platform/targetfiles/language.h"
#include "pravix.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gmock/gmock.h>

#include <set>

namespace {

// An operation window as the start buttons see it; it records what happens to it.
class FakeFenster : public StartFenster {
public:
    FakeFenster(std::vector<std::string>& log, Operation op) : StartFenster(op), _log(log), _id(daten().cId)
    {
        _window = std::make_unique<ChildAppWindow>(nullptr);
        _window->Size(SIZE{200, 200});
        state.goWinShell->registerChild(this, _id, 1, "mvk_" + _id, 1);
        _log.push_back("made " + _id);
    }
    ~FakeFenster() override
    {
        if (state.goWinShell != nullptr)
            state.goWinShell->removeChild(this);
    }
    Window* fenster() override { return _window.get(); }
    void butBeenden() override
    {
        _log.push_back("closed " + _id);
        state.goWinShell->removeChild(this);
        _window->Hide();
    }
    void aktualisierenMit(const LaufParameter& p) override
    {
        std::string s = "run " + _id + " shown=" + (_window->IsVisible() ? "1" : "0");
        for (const std::string& f : {p.cQuelle, p.cZiel})
            if (!f.empty())
                s += " " + f;
        if (_id == "EXTRACT")
            s += " W" + std::to_string(int(p.fWest)) + " E" + std::to_string(int(p.fOst)) + " N" +
                 std::to_string(int(p.fNord)) + " S" + std::to_string(int(p.fSued));
        if (_id == "EXPORT" || _id == "IMPORT")
            s += " #" + std::to_string(p.nGitter);
        _log.push_back(s);
    }

private:
    std::vector<std::string>& _log;
    std::string _id;
    std::unique_ptr<ChildAppWindow> _window;
};

class ToolsWindow : public ToolsWindowTest {
protected:
    void SetUp() override
    {
        ToolsWindowTest::SetUp();
        for (const OperationDaten& d : operationen()) {
            const Operation op = d.op;
            DtaCalcTools::setFabrik(op, [this, op] {
                fenster.push_back(std::make_unique<FakeFenster>(log, op));
                return fenster.back().get();
            });
        }
    }
    void TearDown() override
    {
        fenster.clear();
        for (const OperationDaten& d : operationen())
            DtaCalcTools::setFabrik(d.op, nullptr);
        ToolsWindowTest::TearDown();
    }
    std::vector<std::string> log;
    std::vector<std::unique_ptr<FakeFenster>> fenster;
};

} // namespace

TEST_F(ToolsWindow, FormBindsEveryLayoutControlAndStartsClean)
{
    EXPECT_TRUE(MissingLayoutIds(*tools).empty());
    EXPECT_TRUE(tools->LayoutError().empty()) << tools->LayoutError();
    EXPECT_EQ(state.goDtaCalcTools, tools.get());
    EXPECT_EQ(WinShell::tools(), tools.get());
    // English captions from the language file; bounds fields show them, number fields "1".
    EXPECT_EQ(feld("SLEEXTRACTWEST"), tools->control("SLEEXTRACTWEST")->GetHyperLabel().Caption);
    EXPECT_FALSE(feld("SLEEXTRACTWEST").empty());
    EXPECT_EQ(feld("SLEEXPORTGITTER"), "1");
    EXPECT_EQ(feld("SLEIMPORTGITTER"), "1");
    EXPECT_TRUE(tools->edit("SLEANALYSEDATEI")->IsReadOnly());
    // Every control fits into the window the shell gives it.
    const RECT area = shell->CanvasArea();
    EXPECT_EQ(tools->Size().cx, area.right - area.left);
    // Tooltips follow the switch.
    EXPECT_TRUE(ToolTipsEnabled(*tools));
    state.glTooltip = false;
    tools->tooltipNeu();
    EXPECT_FALSE(ToolTipsEnabled(*tools));
    // The picture buttons and the windows show the program's pictures.
    for (const char* name : {"BUTMERCATOR", "BUTGAUSS", "BUTHELMERT", "BUTICON"}) {
        auto* b = qobject_cast<QPushButton*>(widgetOf(*tools->control(name)));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(b->icon().isNull()) << name;
    }
    EXPECT_FALSE(widgetOf(*shell)->windowIcon().isNull());
    // Every button runs the window's method of its name.
    for (Control* c : tools->controls()) {
        if (std::string(c->Kind()) == "PushButton") {
            EXPECT_TRUE(tools->Commands().Has(c->NameSym())) << c->NameSym();
        }
    }
}

// The value property of each edit field, under its control name: it reads what the control shows,
// and a write lands in that control alone, as if the program had set the control's text, and
// returns the value written. A file field written that way keeps its rules: read-only, its text
// unfiltered (a comma stays), the chosen file the window remembers untouched.
TEST_F(ToolsWindow, ValuePropertiesReadAndWriteTheirOwnFieldOnly)
{
    using T = DtaCalcTools_VO;
    const struct {
        const char* name;
        std::string (T::*lesen)() const;
        std::string (T::*schreiben)(const std::string&);
    } eigenschaften[] = {
        {"SLEANALYSEDATEI", &T::sleAnalyseDatei, &T::sleAnalyseDatei},
        {"SLEPOLYDATEI", &T::slePolyDatei, &T::slePolyDatei},
        {"SLEGITTERDATEI", &T::sleGitterDatei, &T::sleGitterDatei},
        {"SLEASCIIBINDATEI", &T::sleAsciiBinDatei, &T::sleAsciiBinDatei},
        {"SLEASCIIASCDATEI", &T::sleAsciiAscDatei, &T::sleAsciiAscDatei},
        {"SLEBINARYASCDATEI", &T::sleBinaryAscDatei, &T::sleBinaryAscDatei},
        {"SLEBINARYBINDATEI", &T::sleBinaryBinDatei, &T::sleBinaryBinDatei},
        {"SLESHIFTDATEI", &T::sleShiftDatei, &T::sleShiftDatei},
        {"SLEEXPORTGITTER", &T::sleExportGitter, &T::sleExportGitter},
        {"SLEIMPORTGITTER", &T::sleImportGitter, &T::sleImportGitter},
        {"SLEEXPORTQUELLDATEI", &T::sleExportQuellDatei, &T::sleExportQuellDatei},
        {"SLEEXPORTZIELDATEI", &T::sleExportZielDatei, &T::sleExportZielDatei},
        {"SLEIMPORTZIELDATEI", &T::sleImportZielDatei, &T::sleImportZielDatei},
        {"SLEIMPORTQUELLDATEI", &T::sleImportQuellDatei, &T::sleImportQuellDatei},
        {"SLEEXTRACTAKTDATEI", &T::sleExtractAktDatei, &T::sleExtractAktDatei},
        {"SLEEXTRACTNEWDATEI", &T::sleExtractNewDatei, &T::sleExtractNewDatei},
        {"SLEEXTRACTWEST", &T::sleExtractWest, &T::sleExtractWest},
        {"SLEEXTRACTEAST", &T::sleExtractEast, &T::sleExtractEast},
        {"SLEEXTRACTNORTH", &T::sleExtractNorth, &T::sleExtractNorth},
        {"SLEEXTRACTSOUTH", &T::sleExtractSouth, &T::sleExtractSouth},
    };
    std::set<std::string> felder;
    for (const FormFeld& f : formFelder())
        felder.insert(f.cName);
    std::set<std::string> namen;
    for (const auto& e : eigenschaften)
        namen.insert(e.name);
    EXPECT_EQ(namen, felder); // one property for every edit field of the form

    auto texte = [this] {
        std::vector<std::string> t;
        for (Control* c : tools->controls())
            t.push_back(c->TextValue());
        return t;
    };
    // The names of the controls whose text differs from the texts taken before.
    auto geaendert = [&](const std::vector<std::string>& vorher) {
        std::vector<std::string> n;
        const std::vector<std::string> jetzt = texte();
        for (size_t i = 0; i < jetzt.size(); ++i)
            if (jetzt[i] != vorher[i])
                n.push_back(tools->controls()[i]->NameSym());
        return n;
    };
    for (const FormFeld& f : formFelder()) {
        if (f.pDatei != nullptr)
            tools.get()->*f.pDatei = std::string("/gewaehlt/") + f.cName;
    }
    const GewaehlteDateien gewaehlt = *tools;
    int n = 0;
    for (const auto& e : eigenschaften) {
        SCOPED_TRACE(e.name);
        const FormFeld* f = formFeld(e.name);
        ASSERT_NE(f, nullptr);
        ++n;
        // Values every kind of field holds as they stand, different for every field.
        const std::string alt = f->art == FeldArt::Datei ? "/x/alt" + std::to_string(n) + ",b.gsb"
                                : f->art == FeldArt::Grenze ? std::to_string(n) + ".5"
                                                            : std::to_string(n);
        const std::string neu = f->art == FeldArt::Datei ? "/x/neu" + std::to_string(n) + ",b.gsb"
                                : f->art == FeldArt::Grenze ? "-" + std::to_string(n) + ".25"
                                                            : std::to_string(100 + n);
        setze(e.name, alt);
        ASSERT_EQ(feld(e.name), alt);
        EXPECT_EQ((tools.get()->*e.lesen)(), alt);

        const std::vector<std::string> vorher = texte();
        EXPECT_EQ((tools.get()->*e.schreiben)(neu), neu);
        EXPECT_EQ(geaendert(vorher), std::vector<std::string>{e.name});
        EXPECT_EQ(feld(e.name), neu);
        EXPECT_EQ((tools.get()->*e.lesen)(), neu);
        if (f->art == FeldArt::Datei) {
            EXPECT_TRUE(tools->edit(e.name)->IsReadOnly());
        }
    }
    const GewaehlteDateien& danach = *tools;
    for (const FormFeld& f : formFelder()) {
        if (f.pDatei != nullptr) {
            EXPECT_EQ(danach.*f.pDatei, gewaehlt.*f.pDatei) << f.cName;
        }
    }

    // A bounds field written through its property is set by the program, not typed: the keystroke
    // filter leaves the text as it is, a caption word too. Typed, the comma as the last character
    // becomes a point.
    EXPECT_EQ(tools->sleExtractWest("1,"), "1,");
    EXPECT_EQ(feld("SLEEXTRACTWEST"), "1,");
    EXPECT_EQ(tools->sleExtractNorth("Norden"), "Norden");
    EXPECT_EQ(feld("SLEEXTRACTNORTH"), "Norden");
    setze("SLEEXTRACTEAST", "1,");
    EXPECT_EQ(feld("SLEEXTRACTEAST"), "1.");

    // The data window's fields: names match without regard to case; a name no control has reads
    // empty and writes nothing.
    EXPECT_EQ(tools->FieldGet("sleExportGitter"), feld("SLEEXPORTGITTER"));
    const std::vector<std::string> vorher = texte();
    for (const char* name : {"SLEANALYSE", "SLEANALYSEDATEIX", "ODCSLEANALYSEDATEI", ""}) {
        EXPECT_EQ(tools->FieldGet(name), "") << name;
        EXPECT_EQ(tools->FieldPut(name, "/x/y.gsb"), "") << name;
    }
    EXPECT_TRUE(geaendert(vorher).empty());
}

// The window comes first, before any check; exactly one message for a failed check; the run only
// when every check passed, with the field texts in the table's order.
TEST_F(ToolsWindow, StartOpensTheWindowBeforeAnyCheckAndShowsOneMessage)
{
    tools->button("BUTANALYSESTART")->Click();
    ASSERT_EQ(log, (std::vector<std::string>{"made ANALYSE"}));
    EXPECT_TRUE(fenster.back()->fenster()->IsVisible());
    EXPECT_EQ(sounds, (std::vector<std::string>{"SystemExclamation"}));
    EXPECT_EQ(hinweisText(), fensterText(tools->aTexte(), 11));

    // Extraction: bounds out of order give error 21 after the window is up; nothing runs.
    sounds.clear();
    setze("SLEEXTRACTWEST", "12");
    setze("SLEEXTRACTEAST", "10");
    setze("SLEEXTRACTNORTH", "48");
    setze("SLEEXTRACTSOUTH", "46");
    tools->button("BUTEXTRACTSTART")->Click();
    EXPECT_EQ(log.back(), "made EXTRACT");
    EXPECT_EQ(sounds, (std::vector<std::string>{"SystemHand"}));
    EXPECT_EQ(fehlerText(), fensterText(tools->aTexte(), 21));

    // Sub-grid number 0: error 26.
    sounds.clear();
    setze("SLEEXPORTGITTER", "0");
    tools->button("BUTEXPORTSTART")->Click();
    EXPECT_EQ(log.back(), "made EXPORT");
    EXPECT_EQ(sounds.size(), 1u);
    EXPECT_EQ(fehlerText(), fensterText(tools->aTexte(), 26));

    // All fields filled: the existing window is raised (not made again) and runs.
    sounds.clear();
    setze("SLEEXTRACTWEST", "10");
    setze("SLEEXTRACTEAST", "12");
    setze("SLEEXTRACTAKTDATEI", "/a/src.gsb");
    setze("SLEEXTRACTNEWDATEI", "/a/dst.gsb");
    tools->button("BUTEXTRACTSTART")->Click();
    EXPECT_EQ(log.back(), "run EXTRACT shown=1 /a/src.gsb /a/dst.gsb W10 E12 N48 S46");
    EXPECT_EQ(std::count(log.begin(), log.end(), "made EXTRACT"), 1);
    EXPECT_TRUE(sounds.empty());

    // The shell's Window menu starts through the tools window when the window is missing.
    setze("SLEIMPORTQUELLDATEI", "/a/q.gsb");
    setze("SLEIMPORTZIELDATEI", "/a/z.gsb");
    setze("SLEIMPORTGITTER", "7");
    shell->proStart("IMPORT");
    EXPECT_EQ(log.back(), "run IMPORT shown=1 /a/q.gsb /a/z.gsb #7");
}

TEST_F(ToolsWindow, EnabledSetDuringARunAndBackAfterIt)
{
    tools->controlsAusschalten();
    EXPECT_EQ(aktiv(), (std::vector<std::string>{"BUTINFO", "BUTHILFE", "BUTONLINEINFO", "BUTICON", "FTXTDAUER",
                                                 "BUTMERCATOR", "BUTGAUSS", "BUTHELMERT"}));
    EXPECT_FALSE(shell->IsCloseBoxEnabled());
    // A disabled start button starts nothing.
    tools->button("BUTANALYSESTART")->Click();
    EXPECT_TRUE(log.empty());

    tools->zeigeIcon(false); // a blink tick left the icon hidden
    tools->controlsEinschalten();
    EXPECT_EQ(aktiv().size(), tools->controls().size()); // every control enabled again
    EXPECT_TRUE(tools->control("BUTICON")->IsVisible());
    EXPECT_TRUE(shell->IsCloseBoxEnabled());
}

TEST_F(ToolsWindow, BoundsFieldsFilterKeysAndNormaliseOnFocusLoss)
{
    SingleLineEdit* w = tools->edit("SLEEXTRACTWEST");
    const struct {
        const char* getippt;
        const char* bleibt;
    } faelle[] = {{"1,", "1."}, {"12a", "12"}, {"-", "-"}, {"1.5.", "1.5"}};
    for (const auto& f : faelle) {
        w->TextValue(f.getippt); // the caret stands after the last character typed
        EXPECT_EQ(w->TextValue(), f.bleibt) << f.getippt;
    }
    // While the window is hidden a text passes the filter unchanged.
    tools->Hide();
    w->TextValue("1,5x");
    EXPECT_EQ(w->TextValue(), "1,5x");
    tools->Show();
    w->TextValue("7,50");
    Event focus(WM_COMMAND, 0, 0);
    focus.pControl = w;
    focus.lGotFocus = false;
    tools->EditFocusChange(focus);
    EXPECT_EQ(w->TextValue(), "7.5");
    // While the window is hidden a lost focus changes nothing.
    w->TextValue("8,25");
    tools->Hide();
    tools->EditFocusChange(focus);
    EXPECT_EQ(w->TextValue(), "8,25");
    tools->Show();
    tools->EditFocusChange(focus);
    EXPECT_EQ(w->TextValue(), "8.25");
    // File fields are not filtered.
    setze("SLEANALYSEDATEI", "/x/a,b.gsb");
    EXPECT_EQ(feld("SLEANALYSEDATEI"), "/x/a,b.gsb");
}

// A key typed into a bounds field at the start, in the middle or at the end of its text: where the
// filter takes the key away, the caret stays where the key was typed; a comma it turns into a point
// leaves the caret after the point; a key it lets pass, after that key. The caret never jumps to
// the end of the text.
TEST_F(ToolsWindow, KeysTheBoundsFilterTakesOrChangesLeaveTheCaretWhereTheyWereTyped)
{
    SingleLineEdit* e = tools->edit("SLEEXTRACTWEST");
    QWidget* w = widgetFromHwnd(e->Handle());
    const struct {
        int caret; // in "12.5"
        char key;
        const char* text;
        int caretAfter;
    } faelle[] = {
        {0, 'x', "12.5", 0},  {0, '-', "-12.5", 1}, // start: the first character's rule
        {1, 'x', "12.5", 1},  {2, 'x', "12.5", 2},  {2, ',', "12..5", 3}, {3, ',', "12.5", 3},
        {3, '7', "12.75", 4}, // middle
        {4, 'x', "12.5", 4},  {4, '7', "12.57", 5}, // end
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(std::string("\"12.5\" at ") + std::to_string(f.caret) + " + " + f.key);
        setze("SLEEXTRACTWEST", "12.5");
        e->SetFocus();
        e->CaretPosition(f.caret);
        QTest::keyClick(w, f.key);
        EXPECT_EQ(feld("SLEEXTRACTWEST"), f.text);
        EXPECT_EQ(e->CaretPosition(), f.caretAfter);
    }
}

// The user leaves a bounds field by moving the focus to the next one (Tab, a click): a text that
// is neither empty nor blank is cleaned up, a caption word becomes 0.0; leaving any other field
// changes nothing. A run switches the panel off, which takes the focus from the field that has it;
// that changes no field.
TEST_F(ToolsWindow, BoundsFieldsAreCleanedUpWhenTheUserLeavesThemNotWhenARunTakesTheFocus)
{
    QWidget* fenster = widgetFromHwnd(shell->Handle());
    fenster->activateWindow();
    QApplication::setActiveWindow(fenster);
    ProcessPendingMessages();
    auto fokus = [&](const char* name) {
        tools->edit(name)->SetFocus();
        ProcessPendingMessages();
        return tools->edit(name)->HasFocus();
    };
    const std::string wort = feld("SLEEXTRACTNORTH"); // its caption word
    ASSERT_FALSE(wort.empty());
    ASSERT_NE(wort, "0.0");

    // A run: untouched caption words and what the user typed stay as they are, in every field.
    const char* const grenzen[] = {"SLEEXTRACTWEST", "SLEEXTRACTEAST", "SLEEXTRACTNORTH", "SLEEXTRACTSOUTH"};
    setze("SLEEXTRACTWEST", "7,50");
    setze("SLEEXTRACTEAST", "");
    std::vector<std::string> vorher;
    for (const char* name : grenzen)
        vorher.push_back(feld(name));
    for (const char* name : {"SLEEXTRACTNORTH", "SLEEXTRACTWEST"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fokus(name));
        tools->controlsAusschalten();
        ProcessPendingMessages();
        EXPECT_FALSE(tools->edit(name)->HasFocus()); // the run took the focus
        tools->controlsEinschalten();
        ProcessPendingMessages();
        for (size_t i = 0; i < std::size(grenzen); ++i)
            EXPECT_EQ(feld(grenzen[i]), vorher[i]) << grenzen[i];
    }

    // The user leaves each field for the next one.
    const struct {
        const char* feld;
        std::string text, danach;
    } faelle[] = {
        {"SLEEXTRACTWEST", "12", "12.0"}, {"SLEEXTRACTEAST", "7,50", "7.5"}, {"SLEEXTRACTNORTH", wort, "0.0"},
        {"SLEEXTRACTSOUTH", "", ""},
    };
    for (const auto& f : faelle) {
        tools->edit(f.feld)->TextValue(f.text); // set before the focus comes: a caption word stays whole
        ASSERT_TRUE(fokus(f.feld)) << f.feld;
        ASSERT_TRUE(fokus("SLEEXTRACTAKTDATEI"));
        EXPECT_EQ(feld(f.feld), f.danach) << f.feld << " held \"" << f.text << "\"";
    }
    // A blank text stays as it is (pasted blanks: the filter takes only the last one away).
    tools->edit("SLEEXTRACTWEST")->TextValue("   ");
    const std::string blank = feld("SLEEXTRACTWEST");
    ASSERT_FALSE(blank.empty());
    ASSERT_EQ(blank.find_first_not_of(' '), std::string::npos);
    ASSERT_TRUE(fokus("SLEEXTRACTWEST"));
    ASSERT_TRUE(fokus("SLEEXTRACTEAST"));
    EXPECT_EQ(feld("SLEEXTRACTWEST"), blank);

    // Only the bounds fields are cleaned up: a path whose comma would read as a decimal comma, and
    // a sub-grid number, stay as they are when the user leaves their field.
    const struct {
        const char* feld;
        const char* text;
    } andere[] = {{"SLEANALYSEDATEI", "/x/a,b.gsb"}, {"SLEEXTRACTNEWDATEI", "12"}, {"SLEEXPORTGITTER", "12"}};
    for (const auto& f : andere) {
        setze(f.feld, f.text);
        ASSERT_TRUE(fokus(f.feld)) << f.feld;
        ASSERT_TRUE(fokus("SLEEXTRACTWEST"));
        EXPECT_EQ(feld(f.feld), f.text) << f.feld;
    }
}

TEST_F(ToolsWindow, LanguageChangePutsCaptionsIntoUnsetBoundsOnly)
{
    setze("SLEEXTRACTWEST", "");
    setze("SLEEXTRACTEAST", "0.0");
    setze("SLEEXTRACTNORTH", "12.5");
    const std::string alt = feld("SLEEXTRACTSOUTH"); // the English caption word
    state.gcSprache = "ger";
    tools->sprache();
    EXPECT_EQ(feld("SLEEXTRACTWEST"), "Westen");
    EXPECT_EQ(feld("SLEEXTRACTEAST"), "Osten");
    EXPECT_EQ(feld("SLEEXTRACTNORTH"), "12.5");
    EXPECT_EQ(feld("SLEEXTRACTSOUTH"), "Süden");
    EXPECT_NE(alt, "Süden");
}

// The language applied reaches the engine's texts and the writers' (why no copy of a file's old
// content can be made), both ways.
TEST_F(ToolsWindow, LanguageChangeReachesTheEngineAndTheWriters)
{
    for (const std::string sprache : {"ger", "eng"}) {
        SCOPED_TRACE(sprache);
        state.gcSprache = sprache;
        tools->sprache();
        const bool german = sprache == "ger";
        const char* disclaimer = nullptr;
        ASSERT_NE(getdisclaimer(&disclaimer), 0);
        EXPECT_EQ(std::string(disclaimer).rfind(german ? "Pravix - NTv2-Bibliothek" : "Pravix - NTv2 library", 0), 0u)
            << disclaimer;
        EXPECT_EQ(targetfiles::language(), german ? targetfiles::Language::German : targetfiles::Language::English);
    }
}

TEST_F(ToolsWindow, ResetAsksThenClosesWindowsAndEmptiesFields)
{
    setze("SLEANALYSEDATEI", "/a/x.gsb");
    tools->_cDateiAnalyse = "/a/x.gsb";
    setze("SLEEXTRACTWEST", "3");
    setze("SLEEXPORTGITTER", "5");
    tools->button("BUTANALYSESTART")->Click();
    ASSERT_EQ(state.gaFenster.size(), 1u);

    answer = IDNO;
    tools->button("BUTSTANDARD")->Click();
    EXPECT_EQ(feld("SLEANALYSEDATEI"), "/a/x.gsb");
    EXPECT_EQ(state.gaFenster.size(), 1u);

    answer = IDYES;
    tools->button("BUTSTANDARD")->Click();
    EXPECT_EQ(boxes.back(), fensterText(tools->aTexte(), 12));
    EXPECT_TRUE(state.gaFenster.empty());
    EXPECT_EQ(feld("SLEANALYSEDATEI"), "");
    EXPECT_EQ(feld("SLEEXTRACTWEST"), tools->control("SLEEXTRACTWEST")->GetHyperLabel().Caption);
    EXPECT_EQ(feld("SLEEXPORTGITTER"), "1");
    EXPECT_EQ(tools->_cDateiAnalyse, "/a/x.gsb"); // remembered names stay
}

TEST_F(ToolsWindow, StopButtonsActOnlyWhileTheirMapRuns)
{
    state.glBusy = true;
    tools->button("BUTPOLYSTOP")->Click();
    EXPECT_FALSE(state.glStop); // no map window
    FakeFenster poly(log, Operation::Poly);
    tools->button("BUTSHIFTSTOP")->Click();
    EXPECT_FALSE(state.glStop);
    tools->button("BUTPOLYSTOP")->Click();
    EXPECT_TRUE(state.glStop);
    state.glBusy = false;
    state.glStop = false;
}

// The file choice through the window: the dialog starts in the remembered folder, the accepted
// file fills field and name and is written to the protocol; a refused file empties both.
TEST_F(ToolsWindow, FileChoiceThroughTheButtonAndTheFileDialog)
{
    writeFile(user("a.gsb"), readFile(sample("simple.gsb")));
    std::string ordner;
    SetFileDialogDriver([&](FileDialogView& v) {
        ordner = v.Directory();
        v.Choose({user("a.gsb")});
        v.Accept();
    });
    tools->button("BUTANALYSEOPEN")->Click();
    SetFileDialogDriver(nullptr);
    EXPECT_EQ(ordner, userPfad() + "UserData/");
    EXPECT_EQ(feld("SLEANALYSEDATEI"), user("a.gsb"));
    EXPECT_EQ(tools->_cDateiAnalyse, user("a.gsb"));
    EXPECT_EQ(protokoll(), ersetzeErstes(fensterText(tools->aTexte(), 7), user("a.gsb")) + "\r\n\r\n\r\n");
    EXPECT_FALSE(state.glBusy);
    EXPECT_TRUE(sounds.empty());

    // A text file is refused: error box, field and name emptied, protocol unchanged.
    writeFile(user("b.gsb"), "no grid here\n");
    waehle("BUTANALYSEOPEN", user("b.gsb"));
    EXPECT_EQ(boxes.back(), fensterText(tools->aTexte(), 1)); // replace the chosen file?
    EXPECT_EQ(anzahl("SystemHand"), 1u);
    EXPECT_THAT(fehlerText(), ::testing::HasSubstr(user("b.gsb")));
    EXPECT_EQ(feld("SLEANALYSEDATEI"), "");
    EXPECT_EQ(tools->_cDateiAnalyse, "");
    EXPECT_EQ(protokoll(), ersetzeErstes(fensterText(tools->aTexte(), 7), user("a.gsb")) + "\r\n\r\n\r\n");

    // A target: a new name is accepted and not created.
    waehle("BUTASCIICREATE", user("neu.gsb"));
    EXPECT_EQ(feld("SLEASCIIBINDATEI"), user("neu.gsb"));
    EXPECT_FALSE(fFileExists(user("neu.gsb")));
}

// The web buttons open the German page only for "ger"; the help button shows its topic; both also
// during a run.
TEST_F(ToolsWindow, WebAndHelpButtonsWorkInEveryStateAndLanguage)
{
    tools->controlsAusschalten();
    tools->button("BUTONLINEINFO")->Click();
    ASSERT_FALSE(opened.empty());
    EXPECT_THAT(opened.back(), ::testing::EndsWith("p_mvka_e.htm"));
    tools->button("BUTHELMERT")->Click();
    EXPECT_THAT(opened.back(), ::testing::EndsWith("t_1808_e.htm"));
    tools->button("BUTHILFE")->Click();
    ASSERT_FALSE(help.empty());
    EXPECT_THAT(help.back(), ::testing::EndsWith("#a_morvaskel"));
    tools->controlsEinschalten();
    state.gcSprache = "ger";
    tools->button("BUTICON")->Click();
    EXPECT_THAT(opened.back(), ::testing::EndsWith("t_them_d.htm"));
    // The download button is off during a run.
    const size_t n = opened.size();
    tools->controlsAusschalten();
    tools->button("BUTDOWNLOAD")->Click();
    EXPECT_EQ(opened.size(), n);
    tools->controlsEinschalten();
}

// The description of the control under the mouse goes to the shell's status bar once per new
// notification; a repeated notification changes nothing.
TEST_F(ToolsWindow, NotificationPutsTheDescriptionUnderTheMouseIntoTheStatusBar)
{
    auto zeigeAuf = [&](const char* name) {
        QWidget* w = widgetFromHwnd(tools->control(name)->Handle());
        QCursor::setPos(w->mapToGlobal(w->rect().center()));
    };
    Control* analyse = tools->control("BUTANALYSESTART");
    ASSERT_FALSE(analyse->GetHyperLabel().Description.empty());
    zeigeAuf("BUTANALYSESTART");
    // The tests' platform (offscreen) keeps the cursor where it is put; one that does not is missing.
    MVK_REQUIRE(GetObjectByHandle(WindowFromPoint(POINT{QCursor::pos().x(), QCursor::pos().y()})) == analyse,
                "a platform that puts the cursor where it is asked to (QCursor::setPos)");
    SendMessage(tools->Handle(), WM_NOTIFY, 116, 0);
    EXPECT_EQ(shell->statusBar()->GetText(), analyse->GetHyperLabel().Description);
    shell->statusBar()->SetText("x");
    SendMessage(tools->Handle(), WM_NOTIFY, 116, 0); // the same notification again
    EXPECT_EQ(shell->statusBar()->GetText(), "x");
    zeigeAuf("BUTSTANDARD");
    SendMessage(tools->Handle(), WM_NOTIFY, 106, 0);
    EXPECT_EQ(shell->statusBar()->GetText(), tools->control("BUTSTANDARD")->GetHyperLabel().Description);
}

// The exit button ends the program through the shell: every operation window is closed first,
// then the tools window goes.
TEST_F(ToolsWindow, ExitButtonClosesTheShellWithItsWindows)
{
    state.glEndeNachfrage = false;
    tools->button("BUTANALYSESTART")->Click();
    tools->button("BUTGITTERSTART")->Click();
    log.clear();
    tools->button("BUTBEENDEN")->Click();
    ProcessPendingMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"closed GITTER", "closed ANALYSE"}));
    EXPECT_FALSE(tools->IsValid());
    EXPECT_EQ(state.goDtaCalcTools, nullptr);
}

// After a refused start the operation window is in front and has the keyboard; the user clicks back
// into the field the message is about (a bounds field, a sub-grid number field) and types: the keys
// reach that field. Clicks and keys come through the X server as a user's do, under twm: the click
// activates the shell only after it has put the focus into the field, and the tools window, which
// the shell gives the keyboard when it becomes active, must leave it there.
TEST_F(ToolsWindow, KeysReachTheFieldClickedAfterARefusedStartUnderAWindowManager)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        GTEST_SKIP() << "runs under xvfb-run with twm (ctest -R tools_keyboard_xvfb)";
    MVK_REQUIRE(mvkHaveProgram("xdotool"), "xdotool");
    QWidget* shellFenster = widgetFromHwnd(shell->Handle());
    shellFenster->move(10, 30);
    ASSERT_TRUE(wholeWin::waitForFrame(shellFenster)) << "no frame from the window manager";
    const int rechts = wholeWin::frameNow(shellFenster).outer.right() + 40;
    auto mitte = [&](const char* name) {
        QWidget* w = widgetFromHwnd(tools->control(name)->Handle());
        return w->mapToGlobal(w->rect().center());
    };

    // A run of each operation first, its window kept beside the shell.
    setze("SLEEXTRACTAKTDATEI", "/a/src.gsb");
    setze("SLEEXTRACTNEWDATEI", "/a/dst.gsb");
    setze("SLEEXTRACTWEST", "10");
    setze("SLEEXTRACTEAST", "12");
    setze("SLEEXTRACTNORTH", "48");
    setze("SLEEXTRACTSOUTH", "46");
    setze("SLEEXPORTQUELLDATEI", "/a/q.gsb");
    setze("SLEEXPORTZIELDATEI", "/a/z.gsb");
    int y = 60;
    for (const char* start : {"BUTEXTRACTSTART", "BUTEXPORTSTART"}) {
        tools->button(start)->Click();
        ASSERT_EQ(log.back().rfind("run ", 0), 0u) << log.back();
        QWidget* w = widgetFromHwnd(fenster.back()->fenster()->Handle());
        w->move(rechts, y);
        y += 300;
        ASSERT_TRUE(wholeWin::waitForFrame(w));
    }
    shellFenster->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shellFenster, wholeWin::kGuardMs));

    const struct {
        const char* feld;
        const char* start;
        const char* getippt;
    } faelle[] = {{"SLEEXTRACTNORTH", "BUTEXTRACTSTART", "49"}, {"SLEEXPORTGITTER", "BUTEXPORTSTART", "2"}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.feld);
        setze(f.feld, ""); // a north bound of 0 lies south of the south bound; sub-grid number 0
        const size_t toene = sounds.size();
        ASSERT_TRUE(xClick(mitte(f.start)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return sounds.size() > toene; }, wholeWin::kGuardMs)) << "no message";
        EXPECT_EQ(sounds.back(), "SystemHand");
        // The start brought the operation window to the top, and with it the keyboard.
        QWidget* offen = nullptr;
        for (const auto& ff : fenster)
            if (ff->daten().cStart == std::string(f.start))
                offen = widgetFromHwnd(ff->fenster()->Handle());
        ASSERT_NE(offen, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(offen, wholeWin::kGuardMs));

        ASSERT_TRUE(xClick(mitte(f.feld)));
        ASSERT_TRUE(QTest::qWaitForWindowActive(shellFenster, wholeWin::kGuardMs));
        // The keys once the toolkit has handled all of them: the field holds what reached it.
        ASSERT_TRUE(xType(QString::fromLatin1(f.getippt)));
        ASSERT_TRUE(xInputHandled());
        EXPECT_EQ(feld(f.feld), f.getippt);
        EXPECT_TRUE(tools->edit(f.feld)->HasFocus());
    }
}
