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
            const QPoint at = w->mapToGlobal(QPoint(0, 0));
            const QImage own = grabbed(w, w->rect());
            const QImage shown =
                w->screen()->grabWindow(0, at.x(), at.y(), w->width(), w->height()).toImage();
            if (sameContent(own, shown))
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
