// The program's folder choice.
#include "shell/ordnerWahl.h"

#include "foundation/language.h"
#include "platform/gui/standardDialogs.h"
#include "shell/dialogTexte.h"

std::string waehleOrdner(Window* owner, const std::string& title, const std::string& start)
{
    const std::vector<std::string> texte = getSprachFileText("ORDNERWAHL");
    StandardFolderDialog dlg(owner, title, start);
    // The refusal warnings use texts 1 and 2 of the language file's ORDNERWAHL section.
    dlg.RefusalTexts(sprText(texte, 1), sprText(texte, 2));
    std::string folder; // the platform's folder ends with "/"
    if (dlg.Show())
        folder = dlg.FolderName();
    // Destroy runs whether or not a folder was chosen; on a cancel the result stays "".
    dlg.Destroy();
    return folder;
}
