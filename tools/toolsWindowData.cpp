// Rules of the tools window.
#include "tools/toolsWindowData.h"

#include "tools/windowText.h"

#include <cstdint>

#ifndef MORVASKEL_WEB_SITE
// The page names are appended straight to this base address, so any value set at build time must
// end with "/".
#define MORVASKEL_WEB_SITE "https://www.morvaskel.example/"
#endif

std::string webAdresse(const std::string& button, const std::string& sprache)
{
    static const struct {
        const char* button;
        const char* page;
    } pages[] = {{"BUTONLINEINFO", "p_mvka"}, {"BUTICON", "t_them"},   {"BUTDOWNLOAD", "t_ntv2"},
                 {"BUTMERCATOR", "t_1807"},   {"BUTGAUSS", "t_1512"}, {"BUTHELMERT", "t_1808"}};
    // First match wins; for example "BUTGAUSS" with "eng" gives the base address followed by
    // "t_1512_e.htm".
    for (const auto& p : pages)
        if (button == p.button)
            return std::string(MORVASKEL_WEB_SITE) + p.page + (sprache == "ger" ? "_d.htm" : "_e.htm");
    return {};
}

const std::vector<std::string>& immerAktiveControls()
{
    static const std::vector<std::string> c = {"BUTMERCATOR", "BUTGAUSS", "BUTHELMERT", "BUTICON",
                                               "FTXTDAUER",   "BUTHILFE", "BUTONLINEINFO", "BUTINFO"};
    return c;
}

std::string grenzenFeldNachSprache(const std::string& text, const std::string& neueCaption)
{
    // textWert reads a caption word, an empty field, "0" or "0,0" alike as 0, so any of them is
    // replaced by the new caption.
    return textWert(text) == 0.0 ? neueCaption : text;
}

Platz toolsPlatz(int canvasWidth, int canvasHeight, int menuHeight)
{
    // Example: a menu height of 65535 reads as -1, giving y = -1 and height = canvasHeight + 1.
    const int h = static_cast<std::int16_t>(menuHeight);
    return {0, h, canvasWidth, canvasHeight - h};
}
