// Window pictures.
#include "platform/gui/windowPicture.h"

#include "platform/gui/window_qt.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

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

} // namespace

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
    } else if (w->isWindow() && QGuiApplication::platformName() == QLatin1String("xcb") && w->screen() != nullptr) {
        const QRect frame = outerGeometry(w);
        img = w->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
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
            const QPalette pal = w->palette();
            p.fillRect(QRect(0, 0, img.width(), strip), pal.color(QPalette::Highlight));
            p.setPen(pal.color(QPalette::HighlightedText));
            p.setFont(w->font());
            p.drawText(QRect(6, 0, img.width() - 12, strip), Qt::AlignVCenter | Qt::AlignLeft, w->windowTitle());
            p.drawImage(0, strip, body);
        }
    }
    if (img.isNull())
        return false;
    toPixels(img, picture);
    return !picture.isNull();
}
