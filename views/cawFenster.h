// The frame of the three map views (CAWGITTER, CAWPOLY, CAWSHIFT): creation and registration, the
// overlay controls along the bottom edge, minimum size and stored placement, language and tooltip
// changes, status-bar descriptions, the icon button's blink, the switches around a run, closing,
// and the views' share of the tool-window protocol (AKTUALISIEREN, ISPAINTED, PAINT on any
// drawing context).
//
// The map itself is drawn by the view class in paintKarte(Graphics&), which the frame calls from
// PAINT with the window's own drawing context and which the print and off-screen jobs call with
// theirs (paintAuf).
#pragma once

#include "graphics/windows/gChildAppWindow.h"
#include "platform/gui/controls.h"
#include "tools/startFenster.h"
#include "views/grafikAnsicht.h"
#include "views/gridArray.h"
#include "views/mapPaint.h"
#include "views/viewFrame.h"

#include <memory>
#include <string>
#include <vector>

class CawFenster : public GChildAppWindow, public StartFenster, public GrafikAnsicht {
public:
    // Builds, registers and places the view (ownerless); does not show it. The object deletes
    // itself when its window is destroyed.
    explicit CawFenster(KartenArt art);
    ~CawFenster() override;

    KartenArt art() const { return _oLauf.art(); }

    // ---- WERKZEUGFENSTER ----
    Window* fenster() override { return this; }
    void butBeenden() override;
    void sprache() override;
    void tooltipNeu() override;
    // PAINTNEW: the whole view again in the current colours.
    void farbenNeu() override;
    // PAINTNEW of the window. The long maps cannot draw while a run holds the program busy (another
    // map's, a print or save of this one's, any operation's): a full repaint asked for then is owed
    // and done as soon as the program is free (looked at every 100 ms on timer 2), so that a canvas
    // that changed size meanwhile is painted whole again. Asked for while the window's own full
    // repaint runs, it follows that repaint at once (the kit's repaint).
    void paintNew() override;
    // AKTUALISIEREN with the file of the latest call (nothing before the first).
    void aktualisieren() override;
    void aktualisierenMit(const LaufParameter& p) override { aktualisieren(p.cQuelle); }
    // AKTUALISIEREN(cFile): reads the file and repaints.
    LaufAusgang aktualisieren(const std::string& file);
    // ---- GrafikAnsicht ----
    Window* ansichtFenster() override { return this; }
    // ISPAINTED: a file has been read.
    bool isPainted() const override { return _oLauf.isPainted(); }
    // PAINT on any drawing context (printer and memory canvases).
    void paintAuf(Graphics& g) override { paintKarte(g); }

    // ---- The drawing of the view class ----
    // Draws the whole map on the drawing context: the frame's default is the map paint of the
    // view's kind (kartenPaint) with this window's texts, overlays and run switches.
    virtual void paintKarte(Graphics& g);
    // The world of the paint on the screen under way, else of the latest (cursor read-out).
    const KartenWelt& welt() const { return _oWelt; }

    void butHilfe() { hilfe(); }
    void controlsAusschalten() override;
    void controlsEinschalten() override;
    void profilLaden();
    void profilSichern() override;

    // The run state and grid array of the view (read by the drawing).
    KartenLauf& lauf() { return _oLauf; }
    const std::vector<std::string>& aTexte() const { return _aTexte; }
    // What the view lends its run (also used by the long maps' busy frame).
    KartenUmgebung umgebung();
    // The overlay controls in row order (close button, help button, cursor text, sub-grid count,
    // mesh count in the long maps).
    Control* element(size_t row) const { return row < _aElemente.size() ? _aElemente[row].get() : nullptr; }
    size_t elementAnzahl() const { return _aElemente.size(); }
    const std::vector<Ueberlagerung>& reihen() const { return _aReihen; }
    // Height of the band along the bottom edge left to the overlay controls.
    int _nLeiste = 24;

    // ---- Window ----
    void paint() override;
    LRESULT Dispatch(Event& event) override;
    void Expose(Event& event) override;
    void Resize(Event& event) override;
    void MouseMove(Event& event) override;
    void Destroy() override;

protected:
    void platziereElemente();
    void beenden();

    std::vector<std::string> _aTexte;
    std::vector<std::unique_ptr<Control>> _aElemente;
    std::vector<Ueberlagerung> _aReihen;
    KartenLauf _oLauf;
    KartenWelt _oWelt;
    bool _lBeendet = false;
    bool _lRepaintOffen = false; // a full repaint owed since the program was busy

private:
    void repaintNachholen(bool an);
};
