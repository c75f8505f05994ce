// The language step of the program dialogs.
#include "shell/dialogTexte.h"

#include "foundation/language.h"

// Walks the layout's controls by position: texts[i] belongs to names[i], so the loop stops at the
// shorter of the two lists. The window's caption is set to text 1 even when that text is empty.
void dialogSprache(FormWindow& dialog, const std::string& windowClass, std::vector<std::string>& aSpr)
{
    std::vector<std::string> names;
    for (const LayoutControl& c : dialog.Layout().controls)
        names.push_back(c.name);
    const std::vector<ControlText> texts = getSprachFileControl(windowClass, names);
    aSpr = getSprachFileText(windowClass);
    dialog.Caption(sprText(aSpr, 1));
    for (size_t i = 0; i < names.size() && i < texts.size(); ++i) {
        if (texts[i].cCaption.empty() && texts[i].cDescription.empty())
            continue;
        Control* c = dialog.ControlByName(names[i]);
        if (c == nullptr)
            continue;
        // The label is copied, changed and set back as a whole, so any part that has no text keeps
        // its current value.
        HyperLabel label = c->GetHyperLabel();
        label.NameSym = names[i];
        if (!texts[i].cCaption.empty())
            label.Caption = texts[i].cCaption;
        if (!texts[i].cDescription.empty())
            label.Description = texts[i].cDescription;
        c->SetHyperLabel(label);
        if (!texts[i].cCaption.empty())
            c->Caption(texts[i].cCaption);
    }
}

// Texts count from 1: with three texts, n = 3 gives aSpr[2], while n = 0 or n = 4 gives "".
std::string sprText(const std::vector<std::string>& aSpr, size_t n) { return n >= 1 && n <= aSpr.size() ? aSpr[n - 1] : std::string(); }
