// Controls, dialog layouts and form windows: controls at their pixel places, clicks reaching their
// commands, notifications, modal dialogs.
#include "platform/gdi/windowSurface_qt.h"
#include "tests/common/guardTime.h"
#include "platform/gui/formWindow.h"
#include "platform/gui/timerClock.h"
#include "platform/gui/window_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Five rounds of processEvents, so events posted while other events are handled are also handled.
void pump()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Layout text format: a form line with the name, then the caption, the font face and size, the
// size (x y width height in dialog units) and window styles. Each control line gives id, class,
// name, a quoted caption with backslash escapes, x y width height and then styles. A line starting
// with # is ignored. The layout is registered as TESTFORM_VO and asked for as testForm_vo, so
// layout names match regardless of case.
const char* const kLayout = R"(# a small form
form TESTFORM_VO
caption "Prüfung"
font "MS Shell Dlg" 8
size 20 14 200 120
style caption sysmenu
control 100 GroupBox GBOXTEST "Gruppe \"eins\"" 5 4 190 60
control 101 PushButton BUTBEENDEN "Beenden" 10 17 50 14 tabstop default
control 102 SingleLineEdit SLEZAHL "" 70 17 30 14 tabstop number center
control 103 FixedText FTXTHINWEIS "Hinweis" 10 40 100 10 right
control 104 CheckBox CBXSCHALTER "Schalter" 10 70 80 10 tabstop
control 105 MultiLineEdit MLEERGEBNIS "" 10 84 180 30 readonly vscroll
)";

// A form class as the program writes one: binds its controls by id, runs commands by button name.
class TestForm : public DialogWindow
{
  public:
    // Binds ids 101, 102, 104 and 105 to typed fields. Ids 100 and 103 stay unbound but their
    // controls are still created. The command is registered under the button's name, so a click on
    // the button named BUTBEENDEN runs it.
    explicit TestForm(Window* owner, bool modal = false) : DialogWindow(owner, "testForm_vo", modal)
    {
        oCCButBeenden = Bind<PushButton>(101);
        oDCSleZahl = Bind<SingleLineEdit>(102);
        oDCCbxSchalter = Bind<CheckBox>(104);
        oDCMleErgebnis = Bind<MultiLineEdit>(105);
        Commands().Add("BUTBEENDEN", [this]() { butBeenden(); });
    }
    // Ends the dialog with 7, the Result the later tests expect.
    void butBeenden()
    {
        log.push_back("butBeenden");
        EndDialog(7);
    }
    void EditChange(Event& e) override { log.push_back("editchange " + e.Control()->NameSym()); }
    void EditFocusChange(Event& e) override
    {
        log.push_back(std::string("editfocus ") + (e.GotFocus() ? "in " : "out ") + e.Control()->NameSym());
    }
    // Logs each WM_NOTIFY with its wParam, the notifying control's id, and then passes the event
    // on so the base handling still runs.
    LRESULT Dispatch(Event& e) override
    {
        if (e.uMsg == WM_NOTIFY)
            log.push_back("notify " + std::to_string(e.wParam));
        return DialogWindow::Dispatch(e);
    }

    PushButton* oCCButBeenden;
    SingleLineEdit* oDCSleZahl;
    CheckBox* oDCCbxSchalter;
    MultiLineEdit* oDCMleErgebnis;
    std::vector<std::string> log;
};

// Registers the layout text once for the whole suite, before its first test.
class FormTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { RegisterLayoutText("TESTFORM_VO", kLayout); }
};

TEST_F(FormTest, LayoutTextIsReadAndBadLayoutsAreRefused)
{
    FormLayout l;
    std::string error;
    // Parse returns false and fills error on failure.
    ASSERT_TRUE(FormLayout::Parse(kLayout, l, error)) << error;
    EXPECT_EQ(l.name, "TESTFORM_VO");
    EXPECT_EQ(l.caption, "Prüfung");
    EXPECT_EQ(l.controls.size(), 6u);
    EXPECT_EQ(l.Find(100)->caption, "Gruppe \"eins\"");
    EXPECT_TRUE(l.Find(102)->HasStyle("NUMBER"));
    EXPECT_EQ(l.Find(105)->caption, "");

    struct Bad
    {
        const char* text;
        const char* part;
    };
    // The faults in order: no form line, an unknown class, only three numbers, an unquoted
    // caption, an open quote, id 1 used twice, a negative width in size, and an unknown keyword.
    const Bad bad[] = {
        {"control 1 PushButton A \"x\" 1 2 3 4\n", "no form line"},
        {"form X\ncontrol 1 Gadget A \"x\" 1 2 3 4\n", "line 2: unknown control class Gadget"},
        {"form X\ncontrol 1 PushButton A \"x\" 1 2 3\n", "line 2: control needs"},
        {"form X\ncontrol 1 PushButton A x 1 2 3 4\n", "quoted"},
        {"form X\ncontrol 1 PushButton A \"x 1 2 3 4\n", "unterminated"},
        {"form X\ncontrol 1 PushButton A \"x\" 1 2 3 4\ncontrol 1 FixedText B \"\" 1 2 3 4\n", "used twice"},
        {"form X\nsize 1 2 -3 4\n", "size"},
        {"form X\nbutton 1\n", "unknown keyword"},
    };
    for (const Bad& b : bad) {
        FormLayout out;
        EXPECT_FALSE(FormLayout::Parse(b.text, out, error)) << b.text;
        EXPECT_NE(error.find(b.part), std::string::npos) << error;
    }
    // A byte-order mark and CR LF line ends are fine.
    EXPECT_TRUE(FormLayout::Parse("\xEF\xBB\xBF"
                                  "form X\r\ncontrol 1 FixedText A \"x\" 1 2 3 4\r\n",
                                  l, error))
        << error;
    // The last number is read as 4, so the CR at the line end does not spoil it.
    EXPECT_EQ(l.Find(1)->height, 4);
    // A layout that is not there is a clear failure, not an empty form.
    EXPECT_FALSE(FormLayout::Load("no_such_form_vo", l, error));
    // The error names the file that was looked for, with the .layout suffix.
    EXPECT_NE(error.find("no_such_form_vo.layout"), std::string::npos);
}

TEST_F(FormTest, FontFacesAreSubstituted)
{
    // Known faces are mapped without regard to case, as "courier new" shows; an unknown face such
    // as DejaVu Sans is kept as it is.
    EXPECT_EQ(SubstituteFontFace("MS Shell Dlg"), "Liberation Sans");
    EXPECT_EQ(SubstituteFontFace("MS Sans Serif"), "Liberation Sans");
    EXPECT_EQ(SubstituteFontFace("Arial"), "Liberation Sans");
    EXPECT_EQ(SubstituteFontFace("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(SubstituteFontFace("courier new"), "Liberation Mono");
    EXPECT_EQ(SubstituteFontFace("DejaVu Sans"), "DejaVu Sans");
    // The substituted faces are really there (fonts-liberation).
    for (const char* face : {"Liberation Sans", "Liberation Serif", "Liberation Mono"}) {
        // QFontInfo reports the family actually used, so an equal name means the face is installed
        // and not replaced.
        QFont f{QString::fromLatin1(face)};
        EXPECT_EQ(QFontInfo(f).family(), QString::fromLatin1(face));
    }
}

TEST_F(FormTest, ControlsStandAtTheirPixelPlaces)
{
    TestForm form(nullptr);
    ASSERT_TRUE(form.LayoutError().empty()) << form.LayoutError();
    EXPECT_TRUE(MissingLayoutIds(form).empty());
    // Average character width and height in pixels for the layout's font; these are what dialog
    // units are scaled by.
    const SIZE base = DialogBaseUnits("MS Shell Dlg", 8);
    EXPECT_GT(base.cx, 3);
    EXPECT_GT(base.cy, 8);
    // Converts dialog units to pixels: x values scale by cx/4, y values by cy/8, with halves
    // rounded up. For example, with cx 7, x 10 gives (70 + 2) / 4 = 18 pixels.
    auto px = [&](int v, int units, int den) { return (v * units + den / 2) / den; };
    // Every layout control, bound or not, stands where the layout puts it.
    for (const LayoutControl& c : form.Layout().controls) {
        Control* control = form.ControlByID(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        const QRect g = widgetFromHwnd(control->Handle())->geometry();
        EXPECT_EQ(g, QRect(px(c.x, base.cx, 4), px(c.y, base.cy, 8), px(c.width, base.cx, 4),
                           px(c.height, base.cy, 8)))
            << c.name;
    }
    const RECT canvas = form.CanvasArea();
    // The canvas has the width and height from the size line, converted; the size line's first two
    // numbers do not enter it.
    EXPECT_EQ(canvas.right, px(200, base.cx, 4));
    EXPECT_EQ(canvas.bottom, px(120, base.cy, 8));
    EXPECT_EQ(form.Caption(), "Prüfung");
    // Bound controls are the form's fields, found by id and by name; captions and styles applied.
    EXPECT_EQ(form.ControlByID(101), form.oCCButBeenden);
    // Names are matched regardless of case: "butbeenden" finds BUTBEENDEN.
    EXPECT_EQ(form.ControlByName("butbeenden"), form.oCCButBeenden);
    EXPECT_EQ(form.oCCButBeenden->TextValue(), "Beenden");
    EXPECT_EQ(form.ControlByID(100)->TextValue(), "Gruppe \"eins\"");
    // The "default" style makes the Qt button the default button, and "right" right-aligns the
    // label.
    EXPECT_TRUE(qobject_cast<QPushButton*>(widgetFromHwnd(form.oCCButBeenden->Handle()))->isDefault());
    auto* label = qobject_cast<QLabel*>(widgetFromHwnd(form.ControlByID(103)->Handle()));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->alignment() & Qt::AlignRight);
    EXPECT_EQ(QFontInfo(label->font()).family(), QStringLiteral("Liberation Sans"));
    // Binding keeps the layout's order (the tab order and the child walk).
    std::vector<int> order;
    // Walks the children with GW_CHILD and then GW_HWNDNEXT and maps each handle back to its
    // Control, so the order seen is the window order.
    for (HWND h = GetWindow(form.Handle(), GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT))
        order.push_back(static_cast<Control*>(GetObjectByHandle(h))->ControlID());
    EXPECT_EQ(order, (std::vector<int>{100, 101, 102, 103, 104, 105}));
}

TEST_F(FormTest, AFormThatBindsAnIdItsLayoutLacksIsFound)
{
    // Binds id 999, which the layout does not have; MissingLayoutIds reports exactly that id.
    struct Wrong : DialogWindow
    {
        Wrong() : DialogWindow(nullptr, "testForm_vo", false)
        {
            Bind<PushButton>(101);
            Bind<FixedText>(999);
        }
    } form;
    EXPECT_EQ(MissingLayoutIds(form), (std::vector<int>{999}));
}

TEST_F(FormTest, AClickRunsTheCommandOfTheButtonsName)
{
    TestForm form(nullptr);
    form.Show();
    pump();
    // A real mouse click on the Qt widget, so the command has to arrive through the widget's
    // click.
    QTest::mouseClick(widgetFromHwnd(form.oCCButBeenden->Handle()), Qt::LeftButton);
    EXPECT_EQ(form.log.back(), "butBeenden");
    // A modeless dialog's EndDialog destroys it.
    EXPECT_FALSE(form.IsValid());
    EXPECT_EQ(form.Result(), 7);
    // A button whose name has no command does nothing.
    TestForm other(nullptr);
    // Id 200 is not in the layout, and the name BUTNICHTS has no registered command.
    PushButton extra(&other, 200, POINT{1, 1}, SIZE{20, 10}, "x");
    extra.NameSym("BUTNICHTS");
    extra.Click();
    EXPECT_TRUE(other.log.empty());
}

TEST_F(FormTest, EditsCheckBoxesAndMouseNotifyTheOwner)
{
    TestForm form(nullptr);
    form.Show();
    pump();
    // Text set by the program also reaches EditChange; the Show before it logged nothing.
    form.oDCSleZahl->TextValue("12");
    EXPECT_EQ(form.log, (std::vector<std::string>{"editchange SLEZAHL"}));
    // The number field takes digits only.
    form.oDCSleZahl->TextValue("");
    auto* edit = qobject_cast<QLineEdit*>(widgetFromHwnd(form.oDCSleZahl->Handle()));
    edit->setFocus();
    // The number style refuses the letter, so only the digits arrive.
    QTest::keyClicks(edit, "4a2");
    EXPECT_EQ(form.oDCSleZahl->TextValue(), "42");
    EXPECT_NE(std::find(form.log.begin(), form.log.end(), "editfocus in SLEZAHL"), form.log.end());

    // BM_SETCHECK reaches the box's Dispatch, whoever sets the state.
    struct Spy : CheckBox
    {
        using CheckBox::CheckBox;
        int setChecks = 0;
        LRESULT Dispatch(Event& e) override
        {
            if (e.uMsg == BM_SETCHECK)
                ++setChecks;
            return CheckBox::Dispatch(e);
        }
    };
    // The spy is bound to the check box's id 104.
    Spy* box = form.Bind<Spy>(104);
    box->Checked(true);
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(SendMessage(box->Handle(), BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    SendMessage(box->Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_FALSE(box->Checked());
    // Both the program's Checked(true) and the direct BM_SETCHECK passed through Dispatch, hence
    // two.
    EXPECT_EQ(box->setChecks, 2);

    // The multi-line edit reads back with CR LF.
    form.oDCMleErgebnis->TextValue("eins\r\nzwei\ndrei");
    // Both the CR LF and the bare LF read back as CR LF. GetLine(2) is the second line, so lines
    // count from 1.
    EXPECT_EQ(form.oDCMleErgebnis->TextValue(), "eins\r\nzwei\r\ndrei");
    EXPECT_EQ(form.oDCMleErgebnis->LineCount(), 3);
    EXPECT_EQ(form.oDCMleErgebnis->GetLine(2), "zwei");

    // The mouse entering a control notifies the owner with the control's id (status-bar texts),
    // whether the tooltips show descriptions or not.
    form.log.clear();
    // An Enter event as Qt sends it when the mouse enters the widget.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widgetFromHwnd(form.oCCButBeenden->Handle()), &enter);
    EXPECT_EQ(form.log, (std::vector<std::string>{"notify 101"}));
    // With tooltips on, one enter still gives exactly one notification.
    EnableToolTips(form, true);
    QApplication::sendEvent(widgetFromHwnd(form.oCCButBeenden->Handle()), &enter);
    EXPECT_EQ(form.log, (std::vector<std::string>{"notify 101", "notify 101"}));
}

TEST_F(FormTest, ToolTipsFollowTheWindowsSwitch)
{
    TestForm form(nullptr);
    // The third HyperLabel field is the description, and that is what the tooltip shows.
    form.oCCButBeenden->SetHyperLabel(HyperLabel{"BUTBEENDEN", "Beenden", "Schließt das Fenster", ""});
    QWidget* w = widgetFromHwnd(form.oCCButBeenden->Handle());
    // Until tooltips are switched on, the description is not shown as a tooltip.
    EXPECT_TRUE(w->toolTip().isEmpty());
    EnableToolTips(form, true);
    EXPECT_EQ(w->toolTip(), QStringLiteral("Schließt das Fenster"));
    EnableToolTips(form, false);
    EXPECT_TRUE(w->toolTip().isEmpty());
    // The label's name still binds the command.
    EXPECT_EQ(form.oCCButBeenden->NameSym(), "BUTBEENDEN");
}

TEST_F(FormTest, AModalDialogRunsUntilEndDialogThroughTheDriver)
{
    TopAppWindow owner;
    owner.Show();
    int driven = 0;
    // The driver takes the place of the modal loop: Show on a modal dialog calls it once, with the
    // dialog visible. Its click ends the dialog with 7, and then Show returns. The driver is
    // cleared afterwards so later dialogs are not driven by it.
    SetModalDialogDriver([&](DialogWindow& dialog) {
        ++driven;
        EXPECT_TRUE(dialog.IsVisible());
        auto& form = static_cast<TestForm&>(dialog);
        form.oCCButBeenden->Click();
    });
    TestForm dialog(&owner, true);
    dialog.Show();
    SetModalDialogDriver(nullptr);
    EXPECT_EQ(driven, 1);
    EXPECT_EQ(dialog.Result(), 7);
    EXPECT_FALSE(dialog.IsVisible());

    // Closing a modal dialog from its caption ends it with 0.
    SetModalDialogDriver([](DialogWindow& d) { widgetFromHwnd(d.Handle())->close(); });
    TestForm closed(&owner, true);
    closed.Show();
    SetModalDialogDriver(nullptr);
    EXPECT_EQ(closed.Result(), 0);
}

TEST_F(FormTest, ADataWindowLivesInItsOwnersCanvas)
{
    TopAppWindow shell;
    shell.Size(SIZE{800, 600});
    shell.Show();
    DataWindow data(&shell, "testForm_vo");
    // The data window is a child of the shell's window.
    EXPECT_EQ(GetParent(data.Handle()), shell.Handle());
    EXPECT_EQ(data.ControlByID(103)->TextValue(), "Hinweis");
    data.Origin(POINT{0, 0});
    data.Show();
    EXPECT_EQ(data.Origin().y, 0);
    // Origin y 0 puts the window at the canvas bottom, so y counts upward. QRect's bottom() is the
    // last pixel row, which is why it equals the canvas bottom minus 1.
    EXPECT_EQ(widgetFromHwnd(data.Handle())->geometry().bottom(), shell.CanvasArea().bottom - 1);
}

// Fields by control name: a write is the program setting the control's text (the owner hears of
// it as of any text the program sets) and touches that control alone; a name no control has reads
// empty and writes nothing.
TEST_F(FormTest, ADataWindowReadsAndWritesItsFieldsByControlName)
{
    struct Data : DataWindow
    {
        using DataWindow::DataWindow;
        void EditChange(Event& e) override { log.push_back("editchange " + e.Control()->NameSym()); }
        std::vector<std::string> log;
    };
    Data data(nullptr, "testForm_vo");
    data.Show();
    pump();
    // Reads all six control texts, so a write can be shown to have changed exactly one of them.
    auto texte = [&data] {
        std::vector<std::string> t;
        for (int id = 100; id <= 105; ++id)
            t.push_back(data.ControlByID(id)->TextValue());
        return t;
    };

    EXPECT_EQ(data.FieldGet("FTXTHINWEIS"), "Hinweis");
    EXPECT_EQ(data.FieldGet("SLEZAHL"), "");
    std::vector<std::string> erwartet = texte();
    // FieldPut returns the value written; the name matches regardless of case.
    EXPECT_EQ(data.FieldPut("sleZahl", "42"), "42");
    EXPECT_EQ(data.log, (std::vector<std::string>{"editchange SLEZAHL"}));
    erwartet[2] = "42";
    EXPECT_EQ(texte(), erwartet);
    EXPECT_EQ(data.FieldGet("slezahl"), "42");
    EXPECT_EQ(data.FieldGet("SLEZAHL"), "42");
    // The multi-line edit's value reads back as its text does.
    EXPECT_EQ(data.FieldPut("MLEERGEBNIS", "a\nb"), "a\nb");
    // Written with LF, read back with CR LF, as the control's own TextValue does.
    EXPECT_EQ(data.FieldGet("MLEERGEBNIS"), "a\r\nb");

    data.log.clear();
    erwartet = texte();
    // Near misses (longer, shorter, empty, with a space) match no field: they read empty, write
    // nothing and raise no EditChange.
    for (const char* name : {"SLEZAHLEN", "SLEZAH", "", "SLE ZAHL"}) {
        SCOPED_TRACE(std::string("name \"") + name + "\"");
        EXPECT_EQ(data.FieldGet(name), "");
        EXPECT_EQ(data.FieldPut(name, "7"), "");
        EXPECT_EQ(texte(), erwartet);
    }
    EXPECT_TRUE(data.log.empty());
    // An unnamed control is no field either.
    PushButton ohneName(&data, 200, POINT{1, 1}, SIZE{20, 10}, "x");
    ASSERT_EQ(ohneName.NameSym(), "");
    EXPECT_EQ(data.FieldGet(""), "");
    EXPECT_EQ(data.FieldPut("", "y"), "");
    EXPECT_EQ(ohneName.TextValue(), "x");
}

TEST_F(FormTest, LayoutFilesAreReadFromTheLayoutFolder)
{
    const QTemporaryDir own; // a folder of the test's own, never one another user may have made
    ASSERT_TRUE(own.isValid());
    const std::string folder = own.path().toStdString() + "/";
    // The file is written in lower case and the form is asked for as FileForm_VO, so the file is
    // found by the lower-cased form name.
    std::ofstream(folder + "fileform_vo.layout")
        << "form FILEFORM_VO\nsize 0 0 100 50\ncontrol 7 FixedText FTXT \"Text\" 1 1 50 8\n";
    // The layout is read when the form is built, so the folder is set only around construction. It
    // is reset to "" so later forms do not read from this temporary folder.
    SetLayoutFolder(folder);
    DialogWindow form(nullptr, "FileForm_VO", false);
    SetLayoutFolder("");
    EXPECT_TRUE(form.LayoutError().empty()) << form.LayoutError();
    ASSERT_NE(form.ControlByID(7), nullptr);
    EXPECT_EQ(form.ControlByID(7)->TextValue(), "Text");
}

} // namespace

namespace {

// A self-painting button as the class library builds one: owner-drawn, sees its own messages.
class FaceButton : public PushButton
{
  public:
    using PushButton::PushButton;
    // Records every message except WM_PAINT. WM_USER is recorded as 0x10000 plus its wParam, so
    // its codes cannot collide with plain message numbers: WM_USER with 144 becomes 0x10090.
    LRESULT Dispatch(Event& e) override
    {
        if (e.uMsg != WM_PAINT)
            messages.push_back(e.uMsg == WM_USER ? 0x10000 + static_cast<int>(e.wParam)
                                                 : static_cast<int>(e.uMsg));
        return PushButton::Dispatch(e);
    }
    // Counts each time the control is asked to draw itself.
    void Expose(Event&) override { ++exposes; }
    std::vector<int> messages;
    int exposes = 0;
    bool saw(int message) const
    {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
};

TEST_F(FormTest, OwnerDrawnControlsSeeTheirMessagesAndShowTheirSurface)
{
    TestForm form(nullptr);
    form.Show();
    auto* face = form.Bind<FaceButton>(101);
    face->SetOwnerDraw(true);
    QCoreApplication::processEvents();
    // Switching to owner draw led to at least one expose once events were handled.
    EXPECT_GE(face->exposes, 1);
    QWidget* w = widgetFromHwnd(face->Handle());
    int clicks = 0;
    // A counting command is added under the button's name; one click must count once and arrive as
    // button-down and button-up.
    form.Commands().Add("BUTBEENDEN", [&clicks]() { ++clicks; });
    QTest::mouseClick(w, Qt::LeftButton);
    EXPECT_TRUE(face->saw(WM_LBUTTONDOWN));
    EXPECT_TRUE(face->saw(WM_LBUTTONUP));
    EXPECT_EQ(clicks, 1); // still a button
    face->messages.clear();
    // Text, enable state, size and a user message set by the program must all arrive as messages
    // in Dispatch.
    face->TextValue("Ende");
    face->Disable();
    face->Size(SIZE{90, 30});
    SendMessage(face->Handle(), WM_USER, 144, 0);
    EXPECT_TRUE(face->saw(WM_SETTEXT));
    EXPECT_TRUE(face->saw(WM_ENABLE));
    EXPECT_TRUE(face->saw(WM_SIZE));
    EXPECT_TRUE(face->saw(0x10000 + 144));

    // The control's surface is what it shows.
    QImage* surface = gdiWindowSurfaceHooks().surface(face->Handle());
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->size(), QSize(90, 30));
    surface->fill(QColor(200, 0, 0));
    gdiWindowSurfaceHooks().changed(face->Handle(), nullptr);
    EXPECT_EQ(w->grab().toImage().pixelColor(5, 5), QColor(200, 0, 0));
}

} // namespace

namespace {

// Counts every BM_SETCHECK that reaches a button, as the class library's extension does.
template <class Base> class CheckSpy : public Base
{
  public:
    using Base::Base;
    // Records the wParam of each BM_SETCHECK, that is, the state being set.
    LRESULT Dispatch(Event& e) override
    {
        if (e.uMsg == BM_SETCHECK)
            states.push_back(static_cast<int>(e.wParam));
        return Base::Dispatch(e);
    }
    std::vector<int> states;
};

TEST_F(FormTest, ClicksOnCheckBoxesAndRadioButtonsGoThroughBmSetCheck)
{
    TopAppWindow owner;
    owner.Size(SIZE{300, 200});
    owner.Show();
    CheckSpy<CheckBox> box(&owner, 1, POINT{10, 150}, SIZE{100, 20}, "Box");
    CheckSpy<RadioButton> a(&owner, 2, POINT{10, 100}, SIZE{100, 20}, "A");
    CheckSpy<RadioButton> b(&owner, 3, POINT{10, 70}, SIZE{100, 20}, "B");
    QCoreApplication::processEvents();
    // Each click toggles the box and goes through BM_SETCHECK with the new state.
    QTest::mouseClick(widgetFromHwnd(box.Handle()), Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(box.states, (std::vector<int>{BST_CHECKED}));
    QTest::mouseClick(widgetFromHwnd(box.Handle()), Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(box.states, (std::vector<int>{BST_CHECKED, BST_UNCHECKED}));

    // A click on a radio button presses it and releases the one pressed before.
    QTest::mouseClick(widgetFromHwnd(a.Handle()), Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_TRUE(a.Pressed());
    QTest::mouseClick(widgetFromHwnd(b.Handle()), Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_TRUE(b.Pressed());
    EXPECT_FALSE(a.Pressed());
    // Pressing b released a through a BM_SETCHECK with BST_UNCHECKED, while b got only
    // BST_CHECKED.
    EXPECT_EQ(a.states, (std::vector<int>{BST_CHECKED, BST_UNCHECKED}));
    EXPECT_EQ(b.states, (std::vector<int>{BST_CHECKED}));
    // Setting a state by program touches only that button; the group sets them all.
    RadioButtonGroup group;
    group.Add(&a);
    group.Add(&b);
    // The group's value is the id of the pressed button, 3 for b. Setting 2 presses a and releases
    // b.
    EXPECT_EQ(group.Value(), 3);
    group.Value(2);
    EXPECT_TRUE(a.Pressed());
    EXPECT_FALSE(b.Pressed());
    EXPECT_EQ(group.Value(), 2);
}

} // namespace

namespace {

TEST_F(FormTest, CaptionsOfButtonsAreTheirTextCaptionsOfEditsTheirLabel)
{
    TestForm form(nullptr);
    // A button's caption is its text. An edit's caption is kept apart from its text, so setting
    // either leaves the other as it was.
    form.oCCButBeenden->Caption("Schließen");
    EXPECT_EQ(form.oCCButBeenden->TextValue(), "Schließen");
    EXPECT_EQ(form.oCCButBeenden->Caption(), "Schließen");
    form.oDCSleZahl->TextValue("7");
    form.oDCSleZahl->Caption("Zahl");
    EXPECT_EQ(form.oDCSleZahl->TextValue(), "7");
    EXPECT_EQ(form.oDCSleZahl->Caption(), "Zahl");
    // The window's own caption is its title.
    form.Caption("Analyse");
    EXPECT_EQ(widgetFromHwnd(form.Handle())->windowTitle(), QStringLiteral("Analyse"));
}

} // namespace

namespace {

TEST_F(FormTest, TheWindowUnderTheCursorIsFound)
{
    TestForm form(nullptr);
    form.Show();
    QWidget* button = widgetFromHwnd(form.oCCButBeenden->Handle());
    // Waits until the form is exposed, so that mapToGlobal gives real screen places.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetFromHwnd(form.Handle()), wholeWin::kGuardMs));
    const QPoint centre = button->mapToGlobal(button->rect().center());
    QCursor::setPos(centre);
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, centre.x());
    EXPECT_EQ(p.y, centre.y());
    EXPECT_EQ(WindowFromPoint(p), form.oCCButBeenden->Handle());
    // A point off every window gives no window.
    EXPECT_EQ(WindowFromPoint(POINT{-500, -500}), nullptr);
}

} // namespace

namespace {

TEST_F(FormTest, AnOwnedDialogCountsItsOriginFromItsOwnersCanvas)
{
    TopAppWindow shell;
    shell.Size(SIZE{800, 600});
    shell.Origin(POINT{100, 100});
    shell.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widgetFromHwnd(shell.Handle()), wholeWin::kGuardMs));
    TestForm dialog(&shell);
    // An owned dialog's origin counts from the bottom-left of the owner's canvas with y going up.
    // So the frame's bottom lies 30 pixels above that corner and its left edge 20 pixels to the
    // right of it.
    dialog.Origin(POINT{20, 30});
    dialog.Show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.Origin().x, 20);
    EXPECT_EQ(dialog.Origin().y, 30);
    QWidget* sw = widgetFromHwnd(shell.Handle());
    const QPoint clientBottomLeft = sw->mapToGlobal(QPoint(0, sw->height() - 1));
    const QRect frame = widgetFromHwnd(dialog.Handle())->frameGeometry();
    EXPECT_EQ(frame.left(), clientBottomLeft.x() + 20);
    EXPECT_EQ(frame.bottom(), clientBottomLeft.y() - 30);
}

} // namespace

namespace {

TEST_F(FormTest, SlidersAndListBoxesNotifyOnUserChangesOnly)
{
    struct Owner : TopAppWindow
    {
        std::vector<std::string> log;
        void HorizontalSlide(Event& e) override
        {
            // Logs the notification code, the low word of wParam, and the thumb position at that
            // moment.
            log.push_back("slide " + std::to_string(e.wParam & 0xFFFF) + " " +
                          std::to_string(static_cast<HorizontalSlider*>(e.Control())->ThumbPosition()));
        }
        void ListBoxSelect(Event& e) override
        {
            log.push_back("select " + static_cast<ListBox*>(e.Control())->CurrentItem());
        }
        LRESULT Dispatch(Event& e) override
        {
            // A double click arrives as WM_COMMAND whose low word is the list's id 2 and whose
            // high word is LBN_DBLCLK.
            if (e.uMsg == WM_COMMAND && (e.wParam & 0xFFFF) == 2 && ((e.wParam >> 16) & 0xFFFF) == LBN_DBLCLK)
                ++doubleClicks;
            return TopAppWindow::Dispatch(e);
        }
        int doubleClicks = 0;
    } owner;
    owner.Size(SIZE{300, 300});
    owner.Show();
    HorizontalSlider slider(&owner, 1, POINT{10, 250}, SIZE{200, 20});
    ListBox list(&owner, 2, POINT{10, 10}, SIZE{200, 200});
    slider.Range(0, 20);
    slider.ThumbPosition(5); // set by the program: no notification
    EXPECT_EQ(slider.ThumbPosition(), 5);
    // AddItem returns the item's position counted from 1, and CurrentItemNo uses the same count.
    EXPECT_EQ(list.AddItem("eins"), 1);
    EXPECT_EQ(list.AddItem("zwei"), 2);
    list.CurrentItemNo(1);
    EXPECT_EQ(list.CurrentItem(), "eins");
    // Neither the program's thumb position nor its selection notified the owner.
    EXPECT_TRUE(owner.log.empty());
    QCoreApplication::processEvents();
    QWidget* s = widgetFromHwnd(slider.Handle());
    s->setFocus();
    QTest::keyClick(s, Qt::Key_Right);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"slide 1 6", "slide 8 6"})); // a line step, then its end
    owner.log.clear();
    QWidget* l = widgetFromHwnd(list.Handle());
    l->setFocus();
    QTest::keyClick(l, Qt::Key_Down);
    EXPECT_EQ(owner.log, (std::vector<std::string>{"select zwei"}));
    // A double click on a row tells the owner: WM_COMMAND with the list's id and LBN_DBLCLK.
    auto* lw = qobject_cast<QListWidget*>(l);
    ASSERT_NE(lw, nullptr);
    // Emits the view's signal directly instead of making a real double click.
    emit lw->itemDoubleClicked(lw->item(0)); // what the view reports for a double click on a row
    EXPECT_EQ(owner.doubleClicks, 1);
    owner.log.clear();
    EXPECT_EQ(list.ItemCount(), 2);
    list.DeleteAll();
    EXPECT_EQ(list.ItemCount(), 0);
    // After DeleteAll no item is current, which reads as 0.
    EXPECT_EQ(list.CurrentItemNo(), 0);
}

TEST_F(FormTest, OwnerDrawnControlDrawsAgainWhenInvalidatedWithErase)
{
    TestForm form(nullptr);
    form.Show();
    auto* face = form.Bind<FaceButton>(101);
    face->SetOwnerDraw(true);
    QCoreApplication::processEvents();
    const int first = face->exposes;
    ASSERT_GE(first, 1);
    // Without erase nothing asks the control to draw; with erase (as RedrawWindow with RDW_ERASE,
    // which a window sends its children after repainting its background) one expose follows.
    InvalidateRect(face->Handle(), nullptr, FALSE);
    QCoreApplication::processEvents();
    EXPECT_EQ(face->exposes, first);
    RedrawWindow(face->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    RedrawWindow(face->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    QCoreApplication::processEvents();
    EXPECT_EQ(face->exposes, first + 1);
}

} // namespace

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

namespace {

TEST_F(FormTest, ASliderEndsEveryScrollActionWithItsEndNotification)
{
    struct Owner : TopAppWindow
    {
        std::vector<std::string> log; // "code position" of each notification
        void HorizontalSlide(Event& e) override
        {
            std::string entry = std::to_string(e.wParam & 0xFFFF) + " " +
                                std::to_string(static_cast<HorizontalSlider*>(e.Control())->ThumbPosition());
            const UINT code = e.wParam & 0xFFFF;
            // Thumb codes carry the position in the high word of wParam, logged as "@" and the
            // position.
            if (code == TB_THUMBTRACK || code == TB_THUMBPOSITION)
                entry += " @" + std::to_string(e.wParam >> 16);
            log.push_back(entry);
        }
    } owner;
    owner.Size(SIZE{400, 200});
    owner.Show();
    HorizontalSlider slider(&owner, 1, POINT{10, 100}, SIZE{300, 30});
    slider.Range(0, 20);
    // The block size is the page step: a page down from 10 goes to 14.
    slider.BlockSize(4);
    EXPECT_EQ(slider.BlockSize(), 4);
    QCoreApplication::processEvents();
    auto* s = qobject_cast<QSlider*>(widgetFromHwnd(slider.Handle()));
    ASSERT_NE(s, nullptr);
    s->setFocus();

    using Log = std::vector<std::string>;
    struct Case
    {
        const char* what;
        std::function<void()> act;
        Log expected;
    };
    // Computes the centre of the handle from the style and the slider's current state, so the drag
    // starts on the thumb wherever it stands.
    const auto thumbCentre = [s] {
        QStyleOptionSlider o;
        o.initFrom(s);
        o.minimum = s->minimum();
        o.maximum = s->maximum();
        o.sliderPosition = s->sliderPosition();
        o.sliderValue = s->value();
        o.orientation = Qt::Horizontal;
        return s->style()->subControlRect(QStyle::CC_Slider, &o, QStyle::SC_SliderHandle, s).center();
    };
    // Expected entries are "code position" with the Win32 TB_ codes: 0 line up, 1 line down, 2
    // page up, 3 page down, 4 thumb position, 5 thumb track, 6 top, 7 bottom, 8 end track. The
    // cases run in order from 10: right gives 11, left 10, page down 14, page up 10, down 11, up
    // 10, end 20, home 0.
    const Case cases[] = {
        {"right arrow", [s] { QTest::keyClick(s, Qt::Key_Right); }, {"1 11", "8 11"}},
        {"left arrow", [s] { QTest::keyClick(s, Qt::Key_Left); }, {"0 10", "8 10"}},
        {"page down", [s] { QTest::keyClick(s, Qt::Key_PageDown); }, {"3 14", "8 14"}},
        {"page up", [s] { QTest::keyClick(s, Qt::Key_PageUp); }, {"2 10", "8 10"}},
        {"down arrow", [s] { QTest::keyClick(s, Qt::Key_Down); }, {"1 11", "8 11"}},
        {"up arrow", [s] { QTest::keyClick(s, Qt::Key_Up); }, {"0 10", "8 10"}},
        {"end", [s] { QTest::keyClick(s, Qt::Key_End); }, {"7 20", "8 20"}},
        {"home", [s] { QTest::keyClick(s, Qt::Key_Home); }, {"6 0", "8 0"}},
        {"wheel",
         [s] {
             QWheelEvent wheel(QPointF(10, 10), s->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(s, &wheel);
         },
         {"1 13", "8 13"}},
        // A drag: each step of the thumb while held, then its place at the release and the end.
        {"drag",
         [s, thumbCentre] {
             const QPoint from = thumbCentre();
             QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, from);
             QTest::mouseMove(s, from + QPoint(40, 0));
             QTest::mouseMove(s, from + QPoint(80, 0));
             QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, from + QPoint(80, 0));
         },
         {}},
        // A click into the channel left of the thumb: a block towards the minimum, ended at the release.
        {"channel click",
         [s] {
             QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, QPoint(3, s->height() / 2));
             QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, QPoint(3, s->height() / 2));
         },
         {"2 6", "8 6"}},
    };
    // The cases start at 10. The wheel and the channel click start from 10 again, because home
    // left the thumb at 0 and the drag moved it.
    slider.ThumbPosition(10);
    for (const Case& c : cases) {
        if (std::string(c.what) == "wheel" || std::string(c.what) == "channel click")
            slider.ThumbPosition(10);
        owner.log.clear();
        c.act();
        if (std::string(c.what) != "drag") {
            EXPECT_EQ(owner.log, c.expected) << c.what;
            continue;
        }
        // The drag's steps carry the thumb's position; the end comes only with the release.
        ASSERT_GE(owner.log.size(), 3u) << c.what;
        const int end = slider.ThumbPosition();
        EXPECT_GT(end, 13) << "the thumb followed the mouse";
        // Every entry before the last two must be a track step, code 5.
        for (size_t i = 0; i + 2 < owner.log.size(); ++i)
            EXPECT_EQ(owner.log[i].rfind("5 ", 0), 0u) << owner.log[i];
        // The position at the release carries the final value both as the thumb position and in
        // the high word.
        EXPECT_EQ(owner.log[owner.log.size() - 2], "4 " + std::to_string(end) + " @" + std::to_string(end));
        EXPECT_EQ(owner.log.back(), "8 " + std::to_string(end));
    }

    // Tick marks: automatic ones at every value, removed all at once, then single ones.
    slider.AutoTicks(true);
    EXPECT_EQ(slider.Ticks().size(), 21u);
    slider.ClearTicks();
    EXPECT_TRUE(slider.Ticks().empty());
    slider.SetTick(15);
    slider.SetTick(3);
    slider.SetTick(15);
    // The duplicate 15 is kept once, and the ticks come back sorted.
    EXPECT_EQ(slider.Ticks(), (std::vector<int>{3, 15}));
    // The mark is drawn below the channel at the value's place: the picture differs from one without.
    const QImage with = s->grab().toImage();
    slider.ClearTicks();
    const QImage without = s->grab().toImage();
    // Grabbing with and without the ticks must give different pictures, so the marks are really
    // drawn.
    EXPECT_NE(with, without);
}

} // namespace
