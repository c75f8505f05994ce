// The settings file "morvaskel.ini": the version entry, the shell's section "Config" and the
// placement of each tool window, in the formats the file has always had.
#pragma once

#include <string>

struct Ansicht {
    int x = 0; // origin, lower left, y upward
    int y = 0;
    int width = 0;
    int height = 0;
};

constexpr const char* kIniName = "morvaskel.ini";
constexpr const char* kCopyrightText = "Copyright (c) Morvaskel developers";

// gcUserPfad + "morvaskel.ini".
std::string userIniFile();

// Number of a settings value: its leading number ([blanks][sign]digits[.digits]); 0 when there
// is none. Used for every numeric key.
double zahlWert(const std::string& text);
// "T" or "F"; reading: TRUE when empty or beginning with an upper-case "T" (so "TRUE" is on too).
std::string logikText(bool value);
bool logikLesen(const std::string& text);
// Three digits, zero-padded.
std::string dreiZiffern(int value);

// "Ansicht": four five-character numbers (x, y, width, height), zero-padded; a negative number
// carries its sign in front of four digits ("-0010"). Reading an empty value gives FALSE.
std::string ansichtText(const Ansicht& a);
bool ansichtLesen(const std::string& text, Ansicht& a);

// "Farben": five colours of nine digits RRRGGGBBB. Reading sets gaFarben (the standard colours when
// the text is shorter than 45 characters; channels above 255 are taken as 255).
std::string farbenText();
void farbenLesen(const std::string& text);

// Reads section "Config" of the file into the program state (language, colours, gradient,
// switches and the 16 folders, each with its default) and gives the shell's stored placement
// (FALSE when none is stored). standardSprache is the shell's fallback language.
bool konfigLaden(const std::string& file, const std::string& standardSprache, Ansicht& ansicht);
// Writes section "Config" in its fixed key order, in one save of the file (platform/sys/profile.h,
// ProfileBatch: one lock wait, every key or none; within a batch of the file already open, as part
// of that batch's save); ansicht == nullptr (an iconic shell) leaves the stored placement alone.
// TRUE when every key was written (or recorded for the open batch).
bool konfigSichern(const std::string& file, const Ansicht* ansicht);

// The placement of a tool window from its section ("Analyse", "Gitter", ...).
// Result dialogs: x and y at least 0, width at least 360, height at least 200; nothing stored:
// 50, 50 in the form's own size.
Ansicht ansichtDialogLesen(const std::string& section, int formWidth, int formHeight);
// Graphic views: as stored; nothing stored: 50, 50, 500, 500.
Ansicht ansichtGrafikLesen(const std::string& section);
bool ansichtSchreiben(const std::string& section, const Ansicht& a);
