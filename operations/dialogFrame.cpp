// Frame rules of the operation dialogs.
#include "operations/dialogFrame.h"

DialogResize dialogResize(const DialogRect& outer, int clientW, int clientH, int screenHeight, int helpW, int helpH,
                          int closeW, int closeH)
{
    DialogResize r;
    // Below 300 high, only the height becomes 300, and a top past screenHeight (y upward) is
    // pulled down: y 700, screen 768 gives y 468.
    if (outer.height < 300) {
        r.lNeueGroesse = true;
        r.fenster = outer;
        r.fenster.height = 300;
        if (screenHeight - outer.y - r.fenster.height < 0)
            r.fenster.y = screenHeight - r.fenster.height;
        return r;
    }
    // Frame width plus margins 3, 5 and 3 and both buttons: frame 16, help 60 and close 80 need
    // 167.
    const int w = (outer.width - clientW) + 3 + helpW + 5 + closeW + 3;
    if (w > outer.width) {
        r.lNeueGroesse = true;
        r.fenster = outer;
        r.fenster.width = w;
        return r;
    }
    r.beenden = {clientW - (closeW + 3), 3, closeW, closeH};
    r.hilfe = {clientW - (closeW + 3 + helpW + 5), 3, helpW, helpH};
    r.ergebnis = {3, closeH + 6, clientW - 6, clientH - (closeH + 9)};
    return r;
}
