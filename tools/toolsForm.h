// The kinds of control on the tools window's form. The form itself (ids, names, default captions,
// places, styles) is the layout file dtacalctools_vo.layout; the kind of each control follows from its
// class and style words there, for an edit field from the field table (formFelder.h), and decides its
// font, colour and behaviour in the window.
#pragma once

#include "platform/gui/formLayout.h"

enum class FormArt {
    Rahmen,      // GroupBox: frame drawn by itself, Arial 9 pt bold, red text
    Knopf,       // PushButton: Arial 8 pt
    DateiFeld,   // SingleLineEdit, file field (readonly): Arial 8 pt bold
    GrenzenFeld, // SingleLineEdit, bounds field: its caption as default text
    NummerFeld,  // SingleLineEdit, number field: digits only, at most 3
    Notiz,       // FixedText, Arial 8 pt bold
    BildKnopf,   // PushButton, bitmap: shows a picture
    IconKnopf,   // PushButton, icon: shows the application icon
    InfoKnopf    // the button BUTINFO: Courier New 16 pt bold
};

FormArt toolsFormArt(const LayoutControl& control);
