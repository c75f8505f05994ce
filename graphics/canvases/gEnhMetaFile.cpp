// GENHMETAFILE: the enhanced-metafile canvas.
#include "graphics/canvases/gEnhMetaFile.h"

#include "foundation/fileFunc.h"
#include "foundation/programState.h"
#include "platform/gdi/emfDcSink.h"
#include "platform/sys/files.h"

std::string GEnhMetaFile::defaultFile()
{
    // The user's data folder: the program's folder is read-only once installed.
    std::string folder = state.gcUserPfad;
    // When the program state gives no user path, the file goes into a "morvaskel" folder under the
    // application data folder, which is created here first. If there is no application data
    // folder, or it cannot be made, folder stays empty and the result is the bare relative name
    // "sorvkit.emf".
    if (folder.empty()) {
        const std::string appData = GetAppDataFolder();
        if (!appData.empty() && dirMakePath(appData + "/morvaskel"))
            folder = appData + "/morvaskel/";
    }
    return folder + "sorvkit.emf";
}

std::string GEnhMetaFile::descriptionText(const std::string& description)
{
    std::string application = "Sorvenda";
    std::string title = description;
    // Only the first semicolon splits the text. For example, "Plan;North;view" gives the
    // application "Sorvenda / Plan" and the title "North;view", while text without a semicolon
    // keeps "Sorvenda" with the whole text as title.
    const std::size_t semicolon = description.find(';');
    if (semicolon != std::string::npos) {
        application = "Sorvenda / " + description.substr(0, semicolon);
        title = description.substr(semicolon + 1);
    }
    std::string text = application;
    // The NULs are appended one by one with push_back because appending the literal "\0" would add
    // nothing. The result is application, NUL, title, NUL, NUL.
    text.push_back('\0');
    text += title;
    text.push_back('\0');
    text.push_back('\0');
    return text;
}

GEnhMetaFile::GEnhMetaFile(std::optional<std::string> file, std::optional<double> widthMm,
                           std::optional<double> heightMm, std::optional<std::string> description, bool paintNow)
{
    _cFile = file ? *file : defaultFile();
    const double wMm = widthMm.value_or(0.0), hMm = heightMm.value_or(0.0);
    const std::string text = descriptionText(description.value_or("Enhanced Meta File"));

    HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // A size is used only when both dimensions are positive. For example, 100 mm by 0 mm falls
    // back to the 500 x 500 pixel canvas with no frame.
    const bool sized = wMm > 0 && hMm > 0;
    if (sized) {
        // Pixels per millimetre come from the screen's resolution over its reported physical size,
        // with max(1, …) guarding a reported size of 0. For example, 1920 px over 480 mm gives 4
        // px/mm, so 100 mm becomes 400 pixels.
        const double pxPerMmX = double(GetDeviceCaps(screen, HORZRES)) / std::max(1, GetDeviceCaps(screen, HORZSIZE));
        const double pxPerMmY = double(GetDeviceCaps(screen, VERTRES)) / std::max(1, GetDeviceCaps(screen, VERTSIZE));
        _nCanvasWidth = whole(wMm * pxPerMmX);
        _nCanvasHeight = whole(hMm * pxPerMmY);
    } else {
        _nCanvasWidth = 500;
        _nCanvasHeight = 500;
    }
    // The bitmap is selected into a memory DC so that DC can serve as the metafile's reference
    // device. The previous bitmap is kept so destroy() can put it back.
    _pReferenceBmp = CreateCompatibleBitmap(screen, _nCanvasWidth, _nCanvasHeight);
    _pReferenceDC = CreateCompatibleDC(screen);
    _pReferenceBmpOld = static_cast<HBITMAP>(SelectObject(_pReferenceDC, _pReferenceBmp));

    // The frame is in hundredths of a millimetre, as CreateEnhMetaFileA expects, so 100 mm becomes
    // 10000.
    const RECT frame{0, 0, whole(wMm * 100.0), whole(hMm * 100.0)};
    _pMetafileDC = CreateEnhMetaFileA(_pReferenceDC, _cFile.c_str(), sized ? &frame : nullptr, text.c_str());
    // When the first attempt fails, it retries with no reference DC, in which case the metafile
    // takes the current display as its reference.
    if (!_pMetafileDC)
        _pMetafileDC = CreateEnhMetaFileA(nullptr, _cFile.c_str(), sized ? &frame : nullptr, text.c_str());

    // The negative window height flips y, and the viewport origin at row height - 1 puts logical y
    // 0 on the bottom row. With height 500, logical (0, 0) lands on device (0, 499).
    SetMapMode(_pMetafileDC, MM_ANISOTROPIC);
    SetViewportExtEx(_pMetafileDC, _nCanvasWidth, _nCanvasHeight, nullptr);
    SetWindowExtEx(_pMetafileDC, _nCanvasWidth, -_nCanvasHeight, nullptr);
    SetViewportOrgEx(_pMetafileDC, 0, _nCanvasHeight - 1, nullptr);

    _nDeviceTyp = 3;
    _oGraphics = new Graphics(this, _nCanvasWidth, _nCanvasHeight);
    if (paintNow)
        paintNew();
    DeleteDC(screen);
}

GEnhMetaFile::~GEnhMetaFile() { destroy(); }

GEnhMetaFile& GEnhMetaFile::paintNew()
{
    if (!_oGraphics)
        return *this;
    _oGraphics->internSetDevPar();
    if (_oGraphics->getDeviceWidth() <= 10 || _oGraphics->getDeviceHeight() <= 10)
        return *this;
    _oGraphics->setClipRegion(0, 0, _oGraphics->getDeviceWidth(), _oGraphics->getDeviceHeight(), 0);
    paint();
    return *this;
}

void GEnhMetaFile::draw(const std::vector<ObjectShape*>& objects)
{
    for (ObjectShape* o : objects)
        if (o)
            o->drawWith(nullptr);
}

GEnhMetaFile& GEnhMetaFile::destroy()
{
    if (_pMetafileDC) {
        // The file is complete on disk once the recording is closed; the handle itself is not kept.
        DeleteEnhMetaFile(CloseEnhMetaFile(_pMetafileDC));
        _pMetafileDC = nullptr;
    }
    if (_pReferenceDC) {
        // The original bitmap is reselected before the reference bitmap is deleted, because GDI
        // does not delete a bitmap that is still selected into a DC.
        SelectObject(_pReferenceDC, _pReferenceBmpOld);
        DeleteObject(_pReferenceBmp);
        DeleteDC(_pReferenceDC);
        // The handles are cleared so that a second call, such as the destructor after an explicit
        // destroy(), skips these steps.
        _pReferenceBmp = nullptr;
        _pReferenceDC = nullptr;
    }
    if (_oGraphics) {
        _oGraphics->destroy();
        delete _oGraphics;
        _oGraphics = nullptr;
    }
    return *this;
}
