// Output dialog rules.
#include "views/outputLayout.h"

#include "foundation/programState.h"
#include "tools/windowText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

std::vector<AusgabeEintrag> ausgabeZeilen(int modus, const std::vector<AusgabeKandidat>& fenster,
                                          const std::string& text5)
{
    std::vector<AusgabeEintrag> rows;
    if (modus == 0 || modus == 1)
        rows.push_back({state.gcProgramm + " " + state.gcVersion + " " + text5, SIZE_MAX, "mvk_MainWin", 1});
    for (size_t i = 0; i < fenster.size(); ++i) {
        const AusgabeKandidat& f = fenster[i];
        if (!f.lSichtbar)
            continue;
        if (modus == 0) {
            rows.push_back({f.cCaption, i, f.cName, f.nArt});
        } else if (modus == 1) {
            // Mode 1 puts every window out as kind 1, whatever its nArt.
            rows.push_back({f.cCaption, i, f.cName, 1});
        } else if (f.lHatErgebnis) {
            if (!istLeer(f.cErgebnis))
                rows.push_back({f.cCaption, i, f.cName, f.nArt});
        } else if (f.lHatIsPainted && f.lIsPainted) {
            rows.push_back({f.cCaption, i, f.cName, f.nArt});
        }
    }
    return rows;
}

AusgabeLayout ausgabeLayout(int modus, int anzahl)
{
    AusgabeLayout l;
    if (anzahl <= 0)
        return l;
    // Each row takes 19 pixels and mode 1 adds 43 for the two radio buttons: anzahl 3 in mode 1
    // grows by 99, with check boxes at 1, 20, 39 and radio buttons at 63 and 82.
    l.nWachstum = 19 * anzahl - 1 + (modus == 1 ? 43 : 0);
    for (int i = 1; i <= anzahl; ++i)
        l.aCheckTop.push_back(19 * i - 18);
    if (modus == 1) {
        l.nRadioGifTop = 19 * anzahl + 6;
        l.nRadioBmpTop = 19 * anzahl + 25;
    }
    return l;
}

std::string ausgabeDatei(const std::string& folder, const std::string& name, const std::string& ext)
{
    return folder + name + ext;
}

DruckBereich kartenDruckBereich(bool quer) { return quer ? DruckBereich{22, 10, 56} : DruckBereich{12.5, 20, 75}; }

void bildLage(int left, int right, int& x, int& width)
{
    // d is the overhang past the left edge (0 or negative): left -30, right 170 give x 0 and width
    // 140, so the right side ends at 140.
    const int d = std::min(left, 0);
    x = left - d;
    width = right - left + 2 * d;
}

FensterDruckSeite fensterDruckSeite(int W, int H, bool quer)
{
    // Landscape and portrait swap the top and side margin fractions.
    const double m = quer ? 0.1 : 0.07;
    const double s = quer ? 0.07 : 0.1;
    FensterDruckSeite f;
    f.T = H - static_cast<int>(std::lround(m * H));
    f.L = static_cast<int>(std::lround(s * W));
    f.R = W - static_cast<int>(std::lround(s * W));
    // The footer height is truncated, while the margins are rounded.
    f.nFussY = static_cast<int>(0.01 * H);
    return f;
}

std::string seitenFuss(int page) { return "Seite " + std::to_string(page); }
