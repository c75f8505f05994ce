// SAVEWIN2GIF and SAVEWIN2BMP.
#include "graphics/windowPictures.h"

#include "graphics/imageFunct.h"
#include "graphics/imageGif.h"
#include "platform/gdi/bitmapPixels.h"
#include "platform/gui/windowPicture.h"

#include <algorithm>

// Fails with NotMade if no picture can be taken. Otherwise the rows are reversed before saving:
// with a height of 3, flipped rows 0, 1 and 2 come from picture rows 2, 1 and 0.
PictureFault SAVEWIN2GIF(const Window& window, const std::string& file, bool wholeWindow)
{
    PixelBuffer picture;
    if (!WindowPicture(window, wholeWindow, picture))
        return PictureFault::NotMade;
    // The GIF writer reads its rows bottom-up: it gets the window upside down and shows it upright.
    PixelBuffer flipped(picture.width, picture.height);
    for (int r = 0; r < picture.height; ++r)
        std::copy_n(picture.row(picture.height - 1 - r), picture.width, flipped.row(r));
    // NotMade is the starting value; the writer reports through the pointer how the save ended.
    PictureFault fault = PictureFault::NotMade;
    saveImageGif(file, flipped, &fault);
    return fault;
}

PictureFault SAVEWIN2BMP(const Window& window, const std::string& file, bool wholeWindow)
{
    PixelBuffer picture;
    if (!WindowPicture(window, wholeWindow, picture))
        return PictureFault::NotMade;
    // The pixels become a GDI bitmap that is saved with the default palette and then deleted. A
    // null bitmap is still passed on, so the reported fault comes from the save.
    HBITMAP bmp = gdiBitmapFromPixels(picture);
    PictureFault fault = PictureFault::NotMade;
    SAVEIMAGEOLE(file, bmp, GetStockObject(DEFAULT_PALETTE), &fault);
    if (bmp)
        DeleteObject(bmp);
    return fault;
}
