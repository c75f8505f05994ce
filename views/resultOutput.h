// Putting out result texts without windows: the lines of a result as the result field counts
// them, the page plan of a printed result (page geometry, line step, the lines of each page),
// saving a result as a text file (mode 3 of the output dialog) and the output folder.
#pragma once

#include <string>
#include <vector>

// The lines of a result text as its multi-line field counts them: split at every line break
// (CR LF, or a lone LF or CR), so n line breaks give n + 1 lines.
std::vector<std::string> ergebnisZeilen(const std::string& text);

// The geometry of a printed result page, in printer pixels with heights counted upward from the
// bottom of the printable area (W x H).
struct ErgebnisSeite {
    int nSeite = 0;        // page number from 1
    int nErsteZeile = 0;   // first line printed on the page (1-based; 0 when none)
    int nLetzteZeile = 0;  // last line printed on the page (nErsteZeile - 1 when none)
    int nStartY = 0;       // height of the first line of the page
};
struct ErgebnisDruck {
    int T0 = 0, B0 = 0, D = 0, L = 0, R = 0; // top, bottom, line step, left and right margin
    int nTitelY = 0;        // title on page 1 (T0)
    int nSeitenNummerY = 0; // "Seite n" (B0 - 2 D)
    int nFussY = 0;         // the main window's caption (INTEG(0.01 H))
    std::vector<ErgebnisSeite> aSeiten;
};
// The plan of printing lineCount lines on pages of W x H pixels; landscape or portrait.
ErgebnisDruck ergebnisDruckPlan(int W, int H, bool quer, int lineCount);

// Writes the lines, each followed by CR LF, as the file path (an existing file is replaced
// completely or left as it was). FALSE with the system's description of the failure.
bool speichereErgebnisText(const std::string& path, const std::vector<std::string>& lines, std::string& fehler);

// The folder chosen in the output dialog's folder choice: "" stays "" (cancelled); otherwise the
// folder with a "/" at its end, which also becomes the remembered output folder gcPfadAusgabe.
std::string ausgabeOrdner(const std::string& chosen);
