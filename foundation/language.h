// Language files and window texts. Every window asks for its texts by its class name (upper case,
// "DTACALCTOOLS") in the language file of the current language (state.gcSprache); a key missing
// there, or empty, is read from the English file. Texts come back as UTF-8.
#pragma once

#include "foundation/programState.h"

#include <string>
#include <vector>

// Builds the language table from the files "mvk_???.lng" of the folder (matched without regard to
// case, sorted by name), each file's section "LANGUAGE" read with getIniString. Rows without a
// display name are dropped; with none left the table is the one placeholder row
// {"???", 2, folder + "mvk_???.lng", "No language files found", 0, false}.
std::vector<SprachEintrag> spracheTabelleLaden(const std::string& folder);

// File path of the first row with exactly this code ("" when none).
std::string getSprachPfad(const std::string& code);
// File code page of the first row with exactly this code (0 when none).
unsigned getSprachCodePage(const std::string& code);
// TRUE when the code is not empty and a row has exactly this code.
bool isSprache(const std::string& code);

// Caption and description of one control.
struct ControlText {
    std::string cCaption;
    std::string cDescription;
};
// Texts of the controls of a window, one row per control name in the given order; an empty name
// (a control without label) gets two empty texts. Section class + "_CONTROL", keys name + "_C" and
// name + "_D"; "<LF>" becomes CR LF in a caption, LF in a description. Pending messages (not user
// input) are processed first.
std::vector<ControlText> getSprachFileControl(const std::string& windowClass,
                                              const std::vector<std::string>& controlNames);
// The 100 numbered texts of a window (entry 0 is text 1): section class + suffix, keys
// "STRING_001" ... "STRING_100", read until the first number neither file has; the rest are "-".
// "<LF>" becomes CR LF and "<#>" becomes "#".
std::vector<std::string> getSprachFileText(const std::string& windowClass, const std::string& suffix = "_STRING");
// Menu texts, one row per item name (a separator row passes "DUMMY"): {caption, description},
// {caption}, or {"-"} when no caption is found. Section class + "_MENUE"; no escapes.
std::vector<std::vector<std::string>> getSprachFileMenue(const std::string& windowClass,
                                                         const std::vector<std::string>& itemNames);
