// The language of the texts the library gives the user (why no copy of a file's old content can be
// made: the places tried, what stands in the way, what the user can do): the program's, German or
// English. One setting for the process, English until set, which the engine's texts follow too (its
// setlanguage sets it): a message of the engine and the reasons in it are in one language. The
// program sets it where it applies its language.
#pragma once

#include <string>

namespace targetfiles {

enum class Language { English, German };

void setLanguage(Language language);
Language language();

// The text of the language set.
const char* inLanguage(const char* german, const char* english);

// The description of a system error (an errno value) in the language set: the library's own for the
// errors a write can meet (no access, nothing there, too many links, not a folder, a folder, a
// read-only file system, no room, a full quota, a stale network file, no locks, ...; in English as
// the system says them), else a general one with the number ("Systemfehler 133" / "System error
// 133"), never the system's English in a German sentence.
std::string errorText(int error);
// The same in the given language (for a text whose language is chosen by its caller).
std::string errorText(int error, Language language);

} // namespace targetfiles
