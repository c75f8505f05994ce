// How a save of a picture file by the kit's writers ended (the BMP and GIF writers, and the saves of
// a window's or a canvas's picture through them), for a caller that tells the user why a file was
// not saved.
#pragma once

enum class PictureFault {
    None,       // the file was written
    NotMade,    // there was nothing to write: no picture could be taken or made of what was asked
                // (a window or a canvas without a picture, a picture too large for the format, no
                // memory, another save of the GIF writer under way, no file name, a printer's canvas)
    NotWritten, // the file could not be written: LastWriteFaultText() (platform/sys/files.h) says why,
                // until the thread's next write
};

// Sets *fault, where given, and tells whether the file was written.
inline bool pictureSaved(PictureFault* fault, PictureFault outcome)
{
    if (fault != nullptr)
        *fault = outcome;
    return outcome == PictureFault::None;
}
