// Reading an NTv2 file whose kind is not known.
#include "tools/ntv2Lesen.h"

#include "platform/sys/asciiCase.h"

#include "pravix.h"

#include <algorithm>
#include <fstream>

std::string ntv2LibFehler()
{
    const char* text = nullptr;
    geterrorcode(&text);
    return text ? std::string(text) : std::string();
}

bool istBinaerNtv2(const std::string& path)
{
    const std::string endung = asciiLower(path.size() >= 4 ? path.substr(path.size() - 4) : std::string());
    if (endung == ".gsb")
        return true;
    // The first record: an 8-byte key and a 4-byte integer (11 in either byte order); an ASCII
    // file has a blank or the digits of the value after the key.
    std::ifstream in(path, std::ios::binary);
    char kopf[12] = {};
    if (!in.read(kopf, sizeof kopf))
        return false;
    if (std::string(kopf, 8) != "NUM_OREC")
        return false;
    return std::any_of(kopf + 8, kopf + 12, [](char c) { return static_cast<unsigned char>(c) < 9; });
}

int liesNtv2Art(const std::string& path, const std::vector<int>& arten, const std::function<bool(int kind)>& lesen,
                std::string& fehler)
{
    std::string binaer;
    bool binaerVersucht = false;
    fehler.clear();
    for (int kind : arten) {
        if (lesen(kind))
            return kind;
        fehler = ntv2LibFehler();
        if (kind == 0) {
            binaer = fehler;
            binaerVersucht = true;
        }
    }
    if (binaerVersucht && istBinaerNtv2(path))
        fehler = binaer;
    return -1;
}
