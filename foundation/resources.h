// The program's icon and the pictures of the tools window's image buttons. A window creates the
// object where it needs the picture; the gui and gdi layers make their icon or bitmap from data().
#pragma once

#include <string>

// A picture resource: the bytes of its BMP file and what its header says.
class ResourcePicture {
public:
    const std::string& name() const { return _cName; }
    const std::string& data() const { return _cData; } // empty when the resource is missing
    bool isValid() const { return !_cData.empty(); }
    int width() const { return _nWidth; }
    int height() const { return _nHeight; }
    int bitsPerPixel() const { return _nBits; }

protected:
    explicit ResourcePicture(const char* name);

private:
    std::string _cName;
    std::string _cData;
    int _nWidth = 0;
    int _nHeight = 0;
    int _nBits = 0;
};

// Application icon "ICOAPP_VO": 32 x 32, 16 colours.
class IcoAppVo : public ResourcePicture {
public:
    IcoAppVo() : ResourcePicture("ICOAPP_VO") {}
};

// Pictures of the three image buttons, 120 x 64, 24 bits per pixel.
class BmpGauss : public ResourcePicture {
public:
    BmpGauss() : ResourcePicture("bmpGauss") {}
};
class BmpHelmert : public ResourcePicture {
public:
    BmpHelmert() : ResourcePicture("bmpHelmert") {}
};
class BmpMercator : public ResourcePicture {
public:
    BmpMercator() : ResourcePicture("bmpMercator") {}
};
