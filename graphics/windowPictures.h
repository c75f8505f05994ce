// Window pictures: a window (its client area, or with wholeWindow the whole window with frame and
// caption) saved as a GIF or a BMP file. Nothing is shown to the user; the result tells how the save
// ended (NotMade where no picture of the window could be taken), and a file that cannot be written is
// not written.
#pragma once

#include "graphics/pictureFault.h"
#include "platform/gui/window.h"

#include <string>

PictureFault SAVEWIN2GIF(const Window& window, const std::string& file, bool wholeWindow = false);
PictureFault SAVEWIN2BMP(const Window& window, const std::string& file, bool wholeWindow = false);
