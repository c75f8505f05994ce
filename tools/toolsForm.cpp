#include "tools/toolsForm.h"

#include "tools/formFelder.h"

FormArt toolsFormArt(const LayoutControl& c)
{
    if (c.className == "GroupBox")
        return FormArt::Rahmen;
    if (c.className == "FixedText")
        return FormArt::Notiz;
    if (c.className == "SingleLineEdit") {
        // The field table says what an edit field is; one it does not name is shown read-only.
        const FormFeld* f = formFeld(c.name);
        if (f == nullptr || f->art == FeldArt::Datei)
            return FormArt::DateiFeld;
        return f->art == FeldArt::Nummer ? FormArt::NummerFeld : FormArt::GrenzenFeld;
    }
    if (c.name == "BUTINFO")
        return FormArt::InfoKnopf;
    if (c.HasStyle("bitmap"))
        return FormArt::BildKnopf;
    return c.HasStyle("icon") ? FormArt::IconKnopf : FormArt::Knopf;
}
