// Run-time errors: when the program meets an error it cannot handle (an exception nobody catches, a
// failed invariant that terminates), the settings are saved once and the process ends at once, without
// running the windows' destruction.
#pragma once

#include <functional>

// Installs the handler; sichern is called once (normally the shell's settings save).
void installLaufzeitFehlerHandler(std::function<void()> sichern);
