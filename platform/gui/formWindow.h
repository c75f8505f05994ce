// Form windows: dialog windows (modal and modeless) and data windows, built from a dialog layout
// (formLayout.h).
//
// The base constructor reads the layout and creates every control of it as its platform class, at its
// place, with its name, default caption and styles; the window owns these controls. A form class then
// binds the controls it works with by id: Bind<T>(id) creates a T (any Control class, also the class
// library's own) in place of the layout's control, with the same place, name, caption and tab
// position, owned by the window:
//
//   class DlgAscii_vo : public DialogWindow {
//   public:
//       explicit DlgAscii_vo(Window* owner) : DialogWindow(owner, "DlgAscii_vo", false)
//       {
//           oCCButBeenden = Bind<PushButton>(101);
//           oDCMleDateiPara = Bind<MultiLineEdit>(102);
//       }
//       PushButton* oCCButBeenden;
//       MultiLineEdit* oDCMleDateiPara;
//   };
//
// A bind to an id the layout lacks gives a hidden, empty control and is noted; MissingLayoutIds tells
// a test which ids a form bound that its layout does not have.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/formLayout.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// What the form windows share: the layout, the controls by id, binding.
class FormWindow : public Window
{
  public:
    // The layout's control of that id (the bound one when bound); null when there is none.
    Control* ControlByID(int id) const;
    // The control of that name (case ignored); null when there is none, and for an empty name.
    Control* ControlByName(const std::string& name) const;
    const FormLayout& Layout() const;
    // Empty when the layout was read; else the reason it was not.
    const std::string& LayoutError() const { return _cLayoutError; }

    template <class T, class... Args> T* Bind(int id, Args&&... args)
    {
        auto control = std::make_unique<T>(this, id, std::forward<Args>(args)...);
        T* raw = control.get();
        Adopt(std::move(control));
        return raw;
    }

    // The window takes ownership of a window object (a control made by the program, a child window).
    void Adopt(std::unique_ptr<Window> window);

  protected:
    FormWindow(Window* owner, const std::string& layoutName);
    // Creates the window's controls from the layout (called by the concrete constructors once the
    // widget exists).
    void BuildFromLayout();
    // The client size the layout asks for, in pixels.
    SIZE LayoutPixelSize() const;

  private:
    std::string _cLayoutError;
};

class DialogWindow : public FormWindow
{
  public:
    // A dialog built from the layout of that name, owned by the owner window (may be null).
    DialogWindow(Window* owner, const std::string& layoutName, bool modal);

    bool IsModal() const { return _lModal; }
    // A modal dialog runs until EndDialog (or until it is closed or destroyed) and then returns; a
    // modeless one is shown and Show returns at once.
    void Show() override;
    // Ends a modal dialog with the result; a modeless dialog is destroyed.
    void EndDialog(int result = 0);
    int Result() const { return _nResult; }

    // The close box of a modal dialog ends it with result 0.
    void Close(Event& event) override;
    // Destroying a running modal dialog ends it.
    void Destroy() override;

  private:
    bool _lModal = false;
    bool _lRunning = false;
    int _nResult = 0;
    void* _pLoop = nullptr;
};

// A form window with a data area: inside its owner's canvas when it has an owner, else a window of
// its own on the screen.
class DataWindow : public FormWindow
{
  public:
    DataWindow(Window* owner, const std::string& layoutName);

    // The window's fields by control name, matched as ControlByName matches (case ignored).
    // A field's value is its control's text value (an edit field's text). A name no control has,
    // and the empty name, read as an empty value.
    std::string FieldGet(const std::string& name) const;
    // Stores the value in the control of that name as the program sets a control's text (the owner
    // gets the same change notifications) and returns the value given. A name no control has
    // changes nothing and answers an empty value.
    std::string FieldPut(const std::string& name, const std::string& value);
};

// Test seam: called from the event loop each time a modal dialog starts, with the dialog; the driver
// works the dialog (sets fields, clicks buttons) and ends it. Null: none.
void SetModalDialogDriver(std::function<void(DialogWindow&)> driver);

// The ids a form bound (Bind or a control constructed by id) that its layout does not have.
std::vector<int> MissingLayoutIds(const Window& form);
