// Window pictures: a window (its client area, or with wholeWindow the whole window with frame and
// caption) saved as a GIF or a BMP file. Nothing is reported; a file that cannot be written is not
// written.
#pragma once

#include "platform/gui/window.h"

#include <string>

void SAVEWIN2GIF(const Window& window, const std::string& file, bool wholeWindow = false);
void SAVEWIN2BMP(const Window& window, const std::string& file, bool wholeWindow = false);
