// The controls of the tools window's form: id, name, kind, default German caption and place in
// dialog units of the layout (x, y from the top-left corner, y downwards), in id order. The form
// class builds its controls from this table; the language test checks their keys.
#pragma once

#include <vector>

enum class FormArt {
    Rahmen,        // frame (group box drawn by itself), Arial 9 pt bold, red text
    Knopf,         // push button, Arial 8 pt
    DateiFeld,     // read-only file field, Arial 8 pt bold
    GrenzenFeld,   // editable bounds field, centred, its caption as default text
    NummerFeld,    // digits only, at most 3, centred
    Notiz,         // fixed text, Arial 8 pt bold
    NotizRechts,   // fixed text, right-aligned
    BildKnopf,     // push button showing a bitmap
    InfoKnopf,     // round button, Courier New 16 pt bold
    IconKnopf      // push button showing the application icon
};

struct FormControl {
    int nId;
    const char* cName;
    FormArt art;
    const char* cCaption; // default caption (UTF-8); "" for none
    int x, y, w, h;       // dialog units
};

// The 72 controls, ordered by id (100 ... 171), which is the tab order.
const std::vector<FormControl>& toolsFormControls();
