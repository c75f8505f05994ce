// The output dialog's rules that need no window: which windows it lists in each mode, how far it
// grows and where its check boxes and radio buttons stand, the output file names, and where the
// print jobs put a map and a window picture on the page.
#pragma once

#include <string>
#include <vector>

// What the dialog knows of an open window (a registry row, or the main window).
struct AusgabeKandidat {
    std::string cCaption;
    std::string cName;   // registry name, the file-name stem
    int nArt = 1;        // 1 dialog or main window, 2 graphic view
    bool lSichtbar = true;
    bool lHatErgebnis = false;    // answers OERGEBNIS (result dialogs)
    std::string cErgebnis;        // its result text
    bool lHatIsPainted = false;   // answers ISPAINTED (graphic views)
    bool lIsPainted = false;
};
struct AusgabeEintrag {
    std::string cCaption;
    size_t nKandidat; // index into the candidates; SIZE_MAX for the main window
    std::string cName;
    int nArt;
};
// The rows of mode 0 to 3: modes 0 and 1 start with the main window row (caption gcProgramm,
// blank, gcVersion, blank, window text 5), then every visible window; modes 2 and 3 list the
// visible windows that hold a result (a non-blank result text, or ISPAINTED).
std::vector<AusgabeEintrag> ausgabeZeilen(int modus, const std::vector<AusgabeKandidat>& fenster,
                                          const std::string& text5);

// Layout in pixels from the top of the client area.
struct AusgabeLayout {
    int nWachstum = 0;                 // the dialog grows by this much
    std::vector<int> aCheckTop;        // top of check box i (ids 171, 172, ...)
    int nRadioGifTop = 0, nRadioBmpTop = 0; // mode 1
};
AusgabeLayout ausgabeLayout(int modus, int anzahl);

// The output file of a row: folder + name + ".gif", ".bmp" or ".txt".
std::string ausgabeDatei(const std::string& folder, const std::string& name, const std::string& ext);

// The drawing area of a printed map as percentages of the page (left, bottom, width; the height
// equals the width in pixels).
struct DruckBereich {
    double links, unten, breite;
};
DruckBereich kartenDruckBereich(bool quer);
// A window picture's rectangle on the page: a rectangle that reaches past the left edge starts
// at the edge and loses as much on its right side. Gives x and width.
void bildLage(int left, int right, int& x, int& width);

// The page of a printed window picture (PRNFENSTER): top line T, left and right margin.
struct FensterDruckSeite {
    int T = 0, L = 0, R = 0, nFussY = 0;
};
FensterDruckSeite fensterDruckSeite(int W, int H, bool quer);

// The footer of a result page: "Seite " and the page number.
std::string seitenFuss(int page);
