// Putting out result texts.
#include "views/resultOutput.h"

#include "foundation/programState.h"
#include "platform/sys/files.h"

#include <cerrno>
#include <cstring>

std::vector<std::string> ergebnisZeilen(const std::string& text)
{
    std::vector<std::string> lines;
    std::string cur;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            cur += c;
        }
    }
    lines.push_back(cur);
    return lines;
}

ErgebnisDruck ergebnisDruckPlan(int W, int H, bool quer, int lineCount)
{
    const double m = quer ? 0.1 : 0.07;
    const double s = quer ? 0.07 : 0.1;
    const int n = quer ? 46 : 66;
    ErgebnisDruck p;
    p.T0 = H - static_cast<int>(m * H);
    p.B0 = static_cast<int>(m * H);
    p.D = (p.T0 - p.B0) / (n - 1);
    p.L = static_cast<int>(s * W);
    p.R = W - static_cast<int>(s * W);
    p.nTitelY = p.T0;
    p.nSeitenNummerY = p.B0 - 2 * p.D;
    p.nFussY = static_cast<int>(0.01 * H);
    if (p.D <= 0) {
        p.aSeiten.push_back({1, 0, -1, p.T0});
        return p;
    }
    int counter = 0;
    for (int page = 1;; ++page) {
        ErgebnisSeite seite;
        seite.nSeite = page;
        int y = page == 1 ? p.T0 - 4 * p.D : p.T0 - p.D;
        seite.nStartY = y;
        seite.nErsteZeile = counter + 1;
        bool fertig = false;
        while (y >= p.B0 + 2 * p.D) {
            ++counter;
            if (counter > lineCount) {
                fertig = true;
                break;
            }
            y -= p.D;
        }
        seite.nLetzteZeile = fertig ? counter - 1 : counter;
        if (fertig)
            counter = lineCount;
        p.aSeiten.push_back(seite);
        // Another page only when the page was full while lines remain.
        if (fertig || counter >= lineCount)
            break;
        if (page > 100000)
            break;
    }
    return p;
}

bool speichereErgebnisText(const std::string& path, const std::vector<std::string>& lines, std::string& fehler)
{
    std::string content;
    for (const std::string& l : lines)
        content += l + "\r\n";
    errno = 0;
    if (!writeWholeFile(path, content)) {
        fehler = errno != 0 ? std::strerror(errno) : "The file cannot be written.";
        return false;
    }
    fehler.clear();
    return true;
}

std::string ausgabeOrdner(const std::string& chosen)
{
    if (chosen.empty())
        return {};
    std::string folder = chosen;
    if (folder.back() != '/')
        folder += '/';
    state.gcPfadAusgabe = folder;
    return folder;
}
