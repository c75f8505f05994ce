// The image sources of the graphics kit: a text that names an existing file is an image file (loaded
// through the loader chain of imageFunct.h); any other text is a bitmap resource of the program's own
// pictures; a {name, module} pair is a bitmap resource of another module (none are known here, so it
// gives no picture); a bitmap handle is the caller's bitmap, which the kit copies and never changes or
// deletes; a number (2 for a blank memory canvas) or nothing gives no picture.
#pragma once

#include "platform/gdi/gdi.h"

#include <string>

struct ImageSource {
    enum Kind { None, Text, ModuleResource, Bitmap, Number };

    ImageSource() = default;
    ImageSource(const char* text) : kind(text ? Text : None), text(text ? text : "") {}
    ImageSource(std::string text) : kind(Text), text(std::move(text)) {}
    ImageSource(HBITMAP bitmap) : kind(bitmap ? Bitmap : None), bitmap(bitmap) {}
    ImageSource(int number) : kind(Number), number(number) {}
    ImageSource(double number) : kind(Number), number(number) {}
    static ImageSource resource(std::string name, std::string module)
    {
        ImageSource s;
        s.kind = ModuleResource;
        s.text = std::move(name);
        s.module = std::move(module);
        return s;
    }

    Kind kind = None;
    std::string text;
    std::string module;
    HBITMAP bitmap = nullptr;
    double number = 0;
};
