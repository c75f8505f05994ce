// Control backgrounds on windows that paint their own background.
#include "platform/gui/controlBackground.h"

#include "platform/gui/window_qt.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

// With auto-fill off, nothing is painted under the control's content, so the owner's surface shows
// through; update schedules the repaint.
void ControlSeeThroughBackground(Control& control)
{
    if (QWidget* w = widgetOf(control)) {
        w->setAutoFillBackground(false);
        w->update();
    }
}

// Only the Window and Button roles are reset to the application's palette; other roles, such as
// text colours set earlier, are kept.
void ControlPlatformBackground(Control& control)
{
    if (QWidget* w = widgetOf(control)) {
        const QPalette standard = QApplication::palette(w);
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, standard.color(QPalette::Window));
        pal.setColor(QPalette::Button, standard.color(QPalette::Button));
        w->setPalette(pal);
        w->setAutoFillBackground(true);
        w->update();
    }
}

// A control without a widget counts as not filling its background.
bool ControlFillsBackground(const Control& control)
{
    const QWidget* w = widgetOf(control);
    return w != nullptr && w->autoFillBackground();
}
