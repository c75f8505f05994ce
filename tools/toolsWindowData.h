// Rules of the tools window that need no window: the web pages of its six web buttons, the
// controls that stay usable during a run, the bounds fields after a language change, and its place
// in the shell. Which fields the reset empties is the field table's (formFelder.h).
#pragma once

#include <string>
#include <vector>

// The address of a web button's page: the site's base address and the German page for "ger",
// the English page for every other language. "" for a name that is no web button.
std::string webAdresse(const std::string& button, const std::string& sprache);

// The controls that CONTROLSAUSSCHALTEN enables again after disabling all, in this order.
const std::vector<std::string>& immerAktiveControls();

// The text of a bounds field after a language change: the new caption when the field's value
// reads as 0 (empty, a caption word, 0, 0.0), otherwise the field's text unchanged.
std::string grenzenFeldNachSprache(const std::string& text, const std::string& neueCaption);

// GROESSENEU: origin (0, menu height) from the lower left and size (width, height - menu height)
// of the shell's canvas; the menu height is taken as a signed 16-bit number.
struct Platz {
    int x = 0, y = 0, width = 0, height = 0;
};
Platz toolsPlatz(int canvasWidth, int canvasHeight, int menuHeight);
