// PAINT of the three map views on any drawing context: the canvas set-up (background by device
// type, extent, band, world system), the busy frame of the two long maps, the drawing of the map
// and the count texts. A view's window lends what the paint needs of it through KartenFenster, so
// the same code draws on the window's backing bitmap, a printer page and a memory canvas.
//
//   void CawPoly::paint(Graphics* g)            // PAINT([oGraphics])
//   {
//       KartenFenster f(_oLauf);
//       f.lSichtbar = IsVisible();
//       f.umgebung = umgebung();
//       f.texte = _aTexte;
//       f.setGitterText = [this](const std::string& t) { _oGitterText->TextValue(t); };
//       f.setMaschenText = [this](const std::string& t) { _oMaschenText->TextValue(t); };
//       kartenPaint(f, g ? *g : *_oGraphics, _oWelt);
//   }
#pragma once

#include "graphics/graphics.h"
#include "views/gridArray.h"
#include "views/mapDrawing.h"
#include "views/mapWorld.h"

#include <functional>
#include <string>
#include <vector>

struct KartenFenster {
    explicit KartenFenster(KartenLauf& l) : lauf(l) {}
    KartenLauf& lauf;
    bool lSichtbar = true;       // the view window is visible
    int nButtonHoehe = 20;       // height of overlay control 1, the close button
    KartenUmgebung umgebung;     // timer 1 and the controls of the busy frame
    std::vector<std::string> texte; // the view's window texts (5 and 6: the count words)
    std::function<void(const std::string&)> setGitterText;  // overlay row 4
    std::function<void(const std::string&)> setMaschenText; // overlay row 5 (long maps)
    bool lPumpen = true;         // hand messages on once per mesh column
    // The drawing context being drawn on has been given up meanwhile (the window's canvas changed
    // size and is painted anew right after this paint): the long maps end their drawing early and
    // leave a stop pressed meanwhile to the paint that follows. None: never.
    std::function<bool()> abgeloest;
};

// What one paint did.
struct KartenPaintErgebnis {
    bool lGezeichnet = false; // FALSE: returned at the busy guard or because the view is hidden
    bool lAbgeloest = false;  // the drawing ended early because its canvas was given up
    KartenWelt welt;          // the world system of this paint
    KartenZahlen zahlen;
};

// The view's PAINT on the drawing context. weltBildschirm receives the world of a paint on the
// screen window (device type 0) for the cursor read-out, at the set-up before the map is drawn, so
// that a mouse move handed on during a long drawing reads the map being drawn; the paints on
// printer and memory canvases leave it alone.
KartenPaintErgebnis kartenPaint(KartenFenster& fenster, Graphics& g, KartenWelt* weltBildschirm = nullptr);

// The cursor read-out of MOUSEMOVE: the text for overlay row 3, or "" when it is unchanged since the
// last text of the class (letzter is updated) or no paint has set the factors yet.
std::string cursorAnzeige(const KartenWelt& welt, double x, double y, std::string& letzter);
