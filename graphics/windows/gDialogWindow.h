// GDIALOGWINDOW: the kit's base of dialogs built from a dialog layout that paint their background and
// show it through their texts, check boxes, radio buttons and group frames (the operation dialogs and
// the colour-settings dialog). See GFormWindowT in gWindowBase.h.
//
//   class DlgAscii : public GDialogWindow {
//   public:
//       explicit DlgAscii(Window* owner) : GDialogWindow(owner, "DlgAscii_vo", false)
//       {
//           oCCButBeenden = Bind<PushButton>(101);
//           postInit();
//       }
//       void paint() override { _oGraphics->paintSpotCanvas(15, 7); }
//   };
#pragma once
#ifndef MVK_LINKS_GRAPHICS_WINDOWS
#error "graphics/windows/ is for targets that link mvk_graphics_windows"
#endif

#include "graphics/windows/gWindowBase.h"
#include "platform/gui/formWindow.h"

class GDialogWindow : public GFormWindowT<DialogWindow> {
public:
    // owner, layout name, modal: as the platform's DialogWindow. The background starts white (15).
    GDialogWindow(Window* owner, const std::string& layoutName, bool modal);
    void Show() override;
};
