#include "tools/toolsForm.h"

FormArt toolsFormArt(const LayoutControl& c)
{
    if (c.className == "GroupBox")
        return FormArt::Rahmen;
    if (c.className == "FixedText")
        return FormArt::Notiz;
    if (c.className == "SingleLineEdit") {
        if (c.HasStyle("readonly"))
            return FormArt::DateiFeld;
        return c.HasStyle("number") ? FormArt::NummerFeld : FormArt::GrenzenFeld;
    }
    if (c.name == "BUTINFO")
        return FormArt::InfoKnopf;
    if (c.HasStyle("bitmap"))
        return FormArt::BildKnopf;
    return c.HasStyle("icon") ? FormArt::IconKnopf : FormArt::Knopf;
}
