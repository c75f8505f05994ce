// The draw objects that write a canvas area into picture files and put pictures on a canvas.
#pragma once

#include "graphics/imageSource.h"
#include "graphics/objectShape.h"
#include "graphics/pictureFault.h"

#include <cstdint>
#include <string>

// What the three area writers share: the area of the canvas and the file.
class ObjectAreaFile : public ObjectShape {
public:
    ObjectAreaFile(Graphics* g, double x, double y, double w, double h, std::string file, int align)
        : ObjectShape(g), _fPosX(x), _fPosY(y), _fWidth(w), _fHeight(h), _cFile(std::move(file)),
          _nAlign(static_cast<std::uint16_t>(align))
    {
    }
    // The area rule: the source DC (a screen window's backing bitmap, else pass 1) and the pixel
    // rectangle (lower-left x, y, size w, h) made to fit the canvas.
    HDC areaSource() const;
    void areaRect(int& x, int& y, int& w, int& h) const;

    double _fPosX, _fPosY, _fWidth, _fHeight;
    std::string _cFile;
    std::uint16_t _nAlign;
    // How the save ended, once drawn (NotMade until then, and where the device does not draw it).
    PictureFault _nFault = PictureFault::NotMade;
};

// OBJECTBMPFILE: the area as a 24-bit BMP file written by the kit's own writer.
class ObjectBmpFile : public ObjectAreaFile {
public:
    using ObjectAreaFile::ObjectAreaFile;
    void draw() override;
};

// OBJECTIMGFILE: the area saved through SAVEIMAGEOLE.
class ObjectImgFile : public ObjectAreaFile {
public:
    using ObjectAreaFile::ObjectAreaFile;
    void draw() override;
};

// OBJECTGIFFILE: the area as a GIF87a file.
class ObjectGifFile : public ObjectAreaFile {
public:
    using ObjectAreaFile::ObjectAreaFile;
    void draw() override;
};

// OBJECTSOURCEBMP: a bitmap placed, stretched, tiled or turned, one colour optionally transparent.
class ObjectSourceBmp : public ObjectShape {
public:
    ObjectSourceBmp(Graphics* g, double x, double y, double w, double h, ImageSource source, int align,
                    bool transparent, std::uint32_t transColor, int turn)
        : ObjectShape(g), _fPosX(x), _fPosY(y), _fWidth(w), _fHeight(h), _uSource(std::move(source)),
          _nAlign(static_cast<std::uint16_t>(align)), _nTurn(static_cast<std::uint16_t>(turn)),
          _lTransparency(transparent), _nTransColor(transColor)
    {
    }
    void draw() override;

    double _fPosX, _fPosY, _fWidth, _fHeight;
    ImageSource _uSource;
    std::uint16_t _nAlign;
    std::uint16_t _nTurn;
    bool _lTransparency;
    std::uint32_t _nTransColor;
};

// OBJECTDIRECTBMP: a picture file rendered straight into the DC at the device's resolution.
class ObjectDirectBmp : public ObjectShape {
public:
    ObjectDirectBmp(Graphics* g, double x, double y, double w, double h, std::string file, int align)
        : ObjectShape(g), _fPosX(x), _fPosY(y), _fWidth(w), _fHeight(h), _cFile(std::move(file)),
          _nAlign(static_cast<std::uint32_t>(align))
    {
    }
    void draw() override;
    double _fPosX, _fPosY, _fWidth, _fHeight;
    std::string _cFile;
    std::uint32_t _nAlign;
};

// OBJECTENHMETA: an enhanced metafile played into a box of the canvas or over the whole canvas.
class ObjectEnhMeta : public ObjectShape {
public:
    ObjectEnhMeta(Graphics* g, double x, double y, double w, double h, std::string file, int align)
        : ObjectShape(g), _fPosX(x), _fPosY(y), _fWidth(w), _fHeight(h), _cFile(std::move(file)),
          _nAlign(static_cast<std::uint32_t>(align))
    {
    }
    void draw() override;
    double _fPosX, _fPosY, _fWidth, _fHeight;
    std::string _cFile;
    std::uint32_t _nAlign;
};
