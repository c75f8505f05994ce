// The program's folder choice, the same for every window that asks for a folder: the platform's
// folder dialog, whose refusal of a choice that is not exactly one existing folder warns in the
// program's language (section ORDNERWAHL_STRING of the language file: text 1 when no folder or
// several were chosen, text 2 for a name that is no existing folder, "#" standing for the name).
#pragma once

#include <string>

class Window;

// Shows the folder dialog modally, owned by owner, with that title and start folder. The chosen
// folder ending with "/", or "" when the choice was cancelled.
std::string waehleOrdner(Window* owner, const std::string& title, const std::string& start);
