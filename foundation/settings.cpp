// The settings file.
#include "foundation/settings.h"

#include "foundation/fileFunc.h"
#include "foundation/iniFunc.h"
#include "foundation/language.h"
#include "foundation/programState.h"
#include "platform/sys/profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Section of the shell's own settings. Tool-window placements use their own sections.
const char* const kConfig = "Config";

// Saturates instead of overflowing. NaN gives 0, anything at or below -2147483648 gives INT_MIN,
// and fractions are cut toward zero ("12.9" gives 12, "-3.7" gives -3).
int ganzzahl(const std::string& text)
{
    double v = zahlWert(text);
    if (!(v > -2147483648.0))
        return v != v ? 0 : -2147483647 - 1;
    if (v > 2147483647.0)
        return 2147483647;
    return static_cast<int>(v);
}

// Always five characters: 123 gives "00123", -10 gives "-0010", and values past the range are
// capped, so -12345 gives "-9999".
std::string fuenf(int v)
{
    char buf[32];
    if (v < 0)
        std::snprintf(buf, sizeof buf, "-%04d", std::min(-v, 9999));
    else
        std::snprintf(buf, sizeof buf, "%05d", std::min(v, 99999));
    return buf;
}

// Adds a trailing "/" to a non-empty folder; an empty text stays empty.
std::string ordner(const std::string& p) { return (!p.empty() && p.back() != '/') ? p + "/" : p; }

} // namespace

std::string userIniFile() { return state.gcUserPfad + kIniName; }

// Builds the fraction by adding each digit times a factor that is divided by ten at every step.
// For example, "  -12.5x" gives -12.5. An exponent is not read ("1e3" gives 1), and a text with no
// digit at all ("-" or ".") gives 0, while ".5" gives 0.5.
double zahlWert(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        neg = text[i] == '-';
        ++i;
    }
    double v = 0.0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        v = v * 10.0 + (text[i] - '0');
        digits = true;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        double f = 0.1;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            v += (text[i] - '0') * f;
            f /= 10.0;
            digits = true;
            ++i;
        }
    }
    if (!digits)
        return 0.0;
    return neg ? -v : v;
}

std::string logikText(bool value) { return value ? "T" : "F"; }
bool logikLesen(const std::string& text) { return text.empty() || text[0] == 'T'; }

// Always three characters: 15 gives "015", -5 gives "-05", and 1000 gives "999".
std::string dreiZiffern(int value)
{
    char buf[32];
    if (value < 0)
        std::snprintf(buf, sizeof buf, "-%02d", std::min(-value, 99));
    else
        std::snprintf(buf, sizeof buf, "%03d", std::min(value, 999));
    return buf;
}

std::string ansichtText(const Ansicht& a) { return fuenf(a.x) + fuenf(a.y) + fuenf(a.width) + fuenf(a.height); }

bool ansichtLesen(const std::string& text, Ansicht& a)
{
    if (text.empty())
        return false;
    // Each five-character slice goes through ganzzahl. A slice that starts past the end reads 0,
    // so "00050" alone gives x 50 and zeros for the rest.
    auto part = [&](size_t i) { return i < text.size() ? ganzzahl(text.substr(i, 5)) : 0; };
    a = Ansicht{part(0), part(5), part(10), part(15)};
    return true;
}

std::string farbenText()
{
    std::string s;
    char buf[16];
    for (COLORREF c : state.gaFarben) {
        // Three digits per channel and five colours give the 45 characters that farbenLesen
        // requires.
        std::snprintf(buf, sizeof buf, "%03u%03u%03u", GetRValue(c), GetGValue(c), GetBValue(c));
        s += buf;
    }
    return s;
}

void farbenLesen(const std::string& text)
{
    // The standard colours are stored on every call. Each colour takes nine characters; a channel
    // such as "300" is clamped to 255, and a slice without digits gives 0.
    state.gaFarbenStandard = kFarbenStandard;
    if (text.size() < 45) {
        state.gaFarben = kFarbenStandard;
    } else {
        auto kanal = [&](size_t i) {
            return static_cast<BYTE>(std::clamp(ganzzahl(text.substr(i, 3)), 0, 255));
        };
        for (size_t i = 0; i < 5; ++i)
            state.gaFarben[i] = RGB(kanal(9 * i), kanal(9 * i + 3), kanal(9 * i + 6));
    }
    // Set in both branches, since gaFarben always holds colours after this call.
    state.glFarbenGesetzt = true;
}

bool konfigLaden(const std::string& file, const std::string& standardSprache, Ansicht& ansicht)
{
    std::string cAnsicht = getIniString(kConfig, "Ansicht", file);
    std::string cSprache = getIniString(kConfig, "Sprache", file);
    state.gcFarben = getIniString(kConfig, "Farben", file);
    std::string cGradient = getIniString(kConfig, "Gradient", file);
    std::string cGradDir = getIniString(kConfig, "GradDir", file);

    // An empty or unknown language falls back to the shell's language.
    state.gcSprache = (!cSprache.empty() && isSprache(cSprache)) ? cSprache : standardSprache;
    farbenLesen(state.gcFarben);
    // Defaults apply only to a missing key; a stored "000" reads as 0.
    state.gnGradient = cGradient.empty() ? 15 : ganzzahl(cGradient);
    state.gnGradDir = cGradDir.empty() ? 7 : ganzzahl(cGradDir);
    state.glTooltip = logikLesen(getIniString(kConfig, "Tooltip", file));
    state.glBegruessung = logikLesen(getIniString(kConfig, "Begruessung", file));
    state.glEndeNachfrage = logikLesen(getIniString(kConfig, "EndeNachfrage", file));

    // A folder that is missing or not an existing directory is replaced by the user folder's
    // "UserData/"; this code does not create that folder.
    const std::string standardOrdner = state.gcUserPfad + "UserData/";
    for (const auto& k : ProgramState::pfadKeys()) {
        // Folders may be longer than the 255 bytes of the default buffer on this system.
        std::string p = getIniString(kConfig, k.key, file, 4096);
        // A stored folder gets a trailing "/" if it lacks one, matching the other folders in the
        // state.
        state.*k.member = (!p.empty() && isDir(p)) ? ordner(p) : standardOrdner;
    }
    // An empty "Ansicht" leaves ansicht unchanged and gives false.
    return ansichtLesen(cAnsicht, ansicht);
}

bool konfigSichern(const std::string& file, const Ansicht* ansicht)
{
    // One save of the file for all keys (or the part of the save of a batch already open).
    ProfileBatch save(file);
    // Each later key is written as write(...) && ok, with the write first, so one failed key does
    // not skip the keys after it.
    bool ok = writeIniString(kConfig, "Farben", state.gcFarben, file);
    ok = writeIniString(kConfig, "Gradient", dreiZiffern(state.gnGradient), file) && ok;
    ok = writeIniString(kConfig, "GradDir", dreiZiffern(state.gnGradDir), file) && ok;
    if (ansicht != nullptr)
        ok = writeIniString(kConfig, "Ansicht", ansichtText(*ansicht), file) && ok;
    ok = writeIniString(kConfig, "Sprache", state.gcSprache, file) && ok;
    ok = writeIniString(kConfig, "Tooltip", logikText(state.glTooltip), file) && ok;
    ok = writeIniString(kConfig, "Begruessung", logikText(state.glBegruessung), file) && ok;
    ok = writeIniString(kConfig, "EndeNachfrage", logikText(state.glEndeNachfrage), file) && ok;
    for (const auto& k : ProgramState::pfadKeys())
        ok = writeIniString(kConfig, k.key, state.*k.member, file) && ok;
    // close() is evaluated first, so the batch is always closed, even when a key has already
    // failed.
    return save.close() && ok;
}

// Only lower bounds are applied; the placement is not checked against the screen here.
Ansicht ansichtDialogLesen(const std::string& section, int formWidth, int formHeight)
{
    Ansicht a;
    if (!ansichtLesen(getIniString(section, "Ansicht", userIniFile()), a))
        return Ansicht{50, 50, formWidth, formHeight};
    a.x = std::max(a.x, 0);
    a.y = std::max(a.y, 0);
    a.width = std::max(a.width, 360);
    a.height = std::max(a.height, 200);
    return a;
}

Ansicht ansichtGrafikLesen(const std::string& section)
{
    Ansicht a;
    if (!ansichtLesen(getIniString(section, "Ansicht", userIniFile()), a))
        return Ansicht{50, 50, 500, 500};
    return a;
}

// Always writes to the per-user settings file, whichever file konfigSichern used.
bool ansichtSchreiben(const std::string& section, const Ansicht& a)
{
    return writeIniString(section, "Ansicht", ansichtText(a), userIniFile());
}
