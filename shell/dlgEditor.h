// The file-tools dialog: DLGEDITOR_VO (layout) and DLGEDITOR: the program that shows text files
// (settings key "TextEditor", written at once) and the folder of the protocol file.
#pragma once

#include "platform/gui/formWindow.h"

#include <string>
#include <vector>

class DlgEditor_vo : public DialogWindow {
public:
    explicit DlgEditor_vo(Window* owner);
    SingleLineEdit* oDCEditText;
    PushButton* oCCEditHilfe;
    PushButton* oCCEditAbbrechen;
    PushButton* oCCEditWeiter;
    FixedText* oDCText1;
    PushButton* oCCButSuchTextEd;
    FixedText* oDCText3;
    SingleLineEdit* oDCEditProto;
    PushButton* oCCButSuchProtoPath;
};

class DlgEditor : public DlgEditor_vo {
public:
    explicit DlgEditor(Window* owner);
    void sprache();
    void butSuchTextEd();
    void butSuchProtoPath();
    void editWeiter();
    void editAbbrechen();
    void editHilfe();
    const std::vector<std::string>& aSpr() const { return _aSpr; }

private:
    std::vector<std::string> _aSpr;
};
