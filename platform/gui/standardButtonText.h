// The toolkit's own captions of the standard message-box buttons, translated into a language from the
// toolkit's translation files (the same texts its own message boxes show).
#pragma once

#include <string>

// Button numbers as Windows numbers them: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No,
// 9 Help. language: a language name such as "de" or "en_GB"; empty means the system's language.
// The caption may hold "&" before its mnemonic letter. Empty for any other number.
std::string StandardButtonText(int buttonId, const std::string& language = {});

// Puts the toolkit's translation for the system's language into the application, so that the
// toolkit's own dialogs (file, folder, colour, font and print dialogs) show their labels in the
// system's language, as their message-box buttons and warnings do; the program's own texts come
// from its language files and are not affected. Nothing happens when the toolkit has no translation
// for that language. Called once the application object exists.
void InstallSystemToolkitTexts();

// Another text of the toolkit's own dialogs (context: the toolkit's class, such as "QFileDialog"),
// translated like the button captions; the source text when no translation has it.
std::string StandardDialogText(const char* context, const char* source, const std::string& language = {});
