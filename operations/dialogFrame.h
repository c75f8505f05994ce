// The frame rules of the operation dialogs that need no window: the layout of the result field
// and the two buttons on a resize, and the size limits.
#pragma once

struct DialogRect {
    int x = 0, y = 0, width = 0, height = 0; // origin from the lower left, y upward
};

// What RESIZE does with the window of the given outer size and origin.
struct DialogResize {
    bool lNeueGroesse = false;  // the window must first get this size (and origin): nothing else
    DialogRect fenster;         // the window's new origin and outer size when lNeueGroesse
    DialogRect beenden;         // BUTBEENDEN (client coordinates) when !lNeueGroesse
    DialogRect hilfe;           // BUTHILFE
    DialogRect ergebnis;        // MLEDATEIPARA
};
// outer: the window's origin and outer size; clientW/H: its client size; screenHeight:
// SM_CYSCREEN; the two buttons keep their sizes.
DialogResize dialogResize(const DialogRect& outer, int clientW, int clientH, int screenHeight, int helpW, int helpH,
                          int closeW, int closeH);
