// Window pictures.
#include "platform/gui/windowPicture.h"

#include "platform/gui/window_qt.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace {

void toPixels(const QImage& image, PixelBuffer& picture)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    picture = PixelBuffer(img.width(), img.height());
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(picture.row(y), img.constScanLine(y), static_cast<std::size_t>(picture.width) * 4);
}

QImage grabbed(QWidget* w, const QRect& area)
{
    QPixmap pm = w->grab(area);
    QImage img = pm.toImage();
    if (img.devicePixelRatio() != 1.0) {
        img = img.scaled(area.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        img.setDevicePixelRatio(1.0);
    }
    return img;
}

// Whether a window's picture is taken from the screen (a top-level window under a window manager).
bool fromScreen(const QWidget* w)
{
    return w->isWindow() && QGuiApplication::platformName() == QLatin1String("xcb") && w->screen() != nullptr;
}

// Whether two pictures of one size show the same, colour by colour within a step that a screen of
// fewer colours than the window's own drawing rounds to.
bool sameContent(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    constexpr int step = 8;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (std::abs(qRed(p[col]) - qRed(q[col])) > step || std::abs(qGreen(p[col]) - qGreen(q[col])) > step ||
                std::abs(qBlue(p[col]) - qBlue(q[col])) > step)
                return false;
    }
    return true;
}

// The screens of the desktop the widget is on, each with its place on that desktop.
QList<QScreen*> desktopScreens(const QWidget* w) { return w->screen()->virtualSiblings(); }

// What a screen shows of an area of the desktop that lies on it (desktop pixels). Only the part on
// the screen can be taken from it: beyond its edges the screen has no pixels to give.
QImage shownOn(QScreen* screen, const QRect& area)
{
    const QRect g = screen->geometry();
    return screen->grabWindow(0, area.x() - g.x(), area.y() - g.y(), area.width(), area.height()).toImage();
}

// The window's caption strip as the layer draws it where no frame is taken from the screen: the
// highlight colour with the window's title at its left end.
void drawCaptionStrip(QPainter& p, const QWidget* w, const QRect& strip)
{
    const QPalette pal = w->palette();
    p.fillRect(strip, pal.color(QPalette::Highlight));
    p.setPen(pal.color(QPalette::HighlightedText));
    p.setFont(w->font());
    p.drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, w->windowTitle());
}

// The whole framed window: what the screens show of the frame's area, and where they show nothing
// of it (a window partly off the screen) the window's own picture in its place -- its client area
// as it draws it, the frame around it in the colour of the caption strip with the title in the part
// above the client area.
QImage framedPicture(QWidget* w)
{
    const QRect frame = outerGeometry(w);
    if (frame.isEmpty())
        return {};
    QImage img(frame.size(), QImage::Format_RGB32);
    img.fill(w->palette().color(QPalette::Highlight));
    QPainter p(&img);
    QRegion unseen(frame);
    for (QScreen* s : desktopScreens(w))
        unseen -= s->geometry();
    if (!unseen.isEmpty()) {
        const QRect body = QRect(w->mapToGlobal(QPoint(0, 0)), w->size()).translated(-frame.topLeft());
        drawCaptionStrip(p, w, QRect(0, 0, img.width(), body.top()));
        p.drawImage(body.topLeft(), grabbed(w, w->rect()));
    }
    bool shown = true;
    for (QScreen* s : desktopScreens(w)) {
        const QRect part = frame & s->geometry();
        if (part.isEmpty())
            continue;
        const QImage onScreen = shownOn(s, part);
        shown = shown && !onScreen.isNull();
        p.drawImage(part.topLeft() - frame.topLeft(), onScreen);
    }
    p.end();
    return shown ? img : QImage();
}

} // namespace

bool WaitForWindowOnScreen(const Window& window, int ms)
{
    QWidget* w = widgetOf(window);
    if (w == nullptr || !w->isVisible() || !fromScreen(w))
        return true;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (w->isVisible() && w->screen() != nullptr) {
            // Only where a screen shows the client area can it be compared: a window partly off
            // the screen is on top when every part of it that a screen shows is its own (and one
            // wholly off every screen has nothing that another window could cover).
            const QRect client(w->mapToGlobal(QPoint(0, 0)), w->size());
            bool shownOwn = true;
            for (QScreen* s : desktopScreens(w)) {
                const QRect part = client & s->geometry();
                if (!part.isEmpty() &&
                    !sameContent(grabbed(w, part.translated(-client.topLeft())), shownOn(s, part))) {
                    shownOwn = false;
                    break;
                }
            }
            if (shownOwn)
                return true;
        }
        if (clock.elapsed() >= ms)
            return false;
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
        if (widgetOf(window) != w)
            return false; // destroyed meanwhile
    }
}

bool WindowPicture(const Window& window, bool wholeWindow, PixelBuffer& picture)
{
    picture = PixelBuffer();
    QWidget* w = widgetOf(window);
    if (w == nullptr)
        return false;
    QImage img;
    if (!wholeWindow) {
        const QRect client = window.Record() != nullptr ? window.Record()->clientRect() : w->rect();
        img = grabbed(w, client);
    } else if (fromScreen(w)) {
        img = framedPicture(w);
    }
    if (wholeWindow && img.isNull()) {
        const QImage body = grabbed(w, w->rect());
        if (!w->isWindow()) {
            img = body;
        } else {
            // No frame to take from the screen: a caption strip of our own above the window.
            const QFontMetrics fm(w->font());
            const int strip = fm.height() + 10;
            img = QImage(body.width(), body.height() + strip, QImage::Format_RGB32);
            QPainter p(&img);
            drawCaptionStrip(p, w, QRect(0, 0, img.width(), strip));
            p.drawImage(0, strip, body);
        }
    }
    if (img.isNull())
        return false;
    toPixels(img, picture);
    return !picture.isNull();
}
