// A plain drawing target on a QImage for the map tests: world units to pixels with the y axis
// upward (origin rounded to whole pixels), filled rectangles with their outline, hatches over an
// opaque fill, markers and the legend's texts, as the program's window shows them. It stands in for the drawing context so that the maps can be
// probed pixel by pixel and kept as pictures.
#pragma once

#include "views/mapDrawing.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

class ImageTarget : public KartenZiel {
public:
    ImageTarget(int w, int h, QColor background) : image(w, h, QImage::Format_RGB32)
    {
        image.fill(background);
        painter.begin(&image);
    }
    ~ImageTarget() override { painter.end(); }
    void setWorldSystem(double fx, double fy) override
    {
        _fx = fx;
        _fy = fy;
    }
    void setWorldOrigin(double x, double y) override
    {
        _ox = std::lround(x);
        _oy = std::lround(y);
    }
    void setLineColor(COLORREF c) override { _line = color(c); }
    void setFillColor(COLORREF c) override { _fill = color(c); }
    void setFillHatchColor(COLORREF c) override { _hatchColor = color(c); }
    void setFillHatch(int code) override { _hatch = code; }
    void paintRectangle(double x, double y, double w, double h, bool fill, int align) override
    {
        if (align == 10) {
            x -= w / 2;
            y -= h / 2;
        }
        rect(x, y, x + w, y + h, fill);
    }
    void paintRectangleAligned(double x1, double y1, double x2, double y2, bool fill) override
    {
        rect(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), fill);
    }
    void paintLine(double x1, double y1, double x2, double y2) override
    {
        painter.setPen(_line);
        painter.drawLine(px(x1), py(y1), px(x2), py(y2));
    }
    void setMarker(int /*surface*/, double sizePoints) override { _marker = sizePoints * 96.0 / 72.0; }
    void paintMarker(double x, double y) override
    {
        painter.setPen(_line);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(px(x), py(y)), _marker / 2, _marker / 2);
    }
    // The legend's font: character height in world units of the current system.
    void setStringFont(int, double, double height, int, int, double, int) override
    {
        _textHeight = std::max(1, static_cast<int>(std::lround(height * _fy)));
    }
    void setStringColor(COLORREF c) override { _text = color(c); }
    // align: 0 lower-left, 6 lower-right, 7 bottom centre.
    void paintString(double x, double y, const std::string& text, int align) override
    {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(_textHeight);
        painter.setFont(font);
        painter.setPen(_text);
        const QString t = QString::fromStdString(text);
        const int w = QFontMetrics(font).horizontalAdvance(t);
        int left = px(x);
        if (align == 6)
            left -= w;
        else if (align == 7)
            left -= w / 2;
        painter.drawText(QPoint(left, py(y) - QFontMetrics(font).descent()), t);
    }
    QPoint pixel(double x, double y) const { return {px(x), py(y)}; }
    QImage image;

private:
    static QColor color(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
    int px(double x) const { return static_cast<int>(std::lround(x * _fx)) + static_cast<int>(_ox); }
    int py(double y) const { return image.height() - 1 - (static_cast<int>(std::lround(y * _fy)) + static_cast<int>(_oy)); }
    void rect(double x1, double y1, double x2, double y2, bool fill)
    {
        const QRect r(QPoint(px(x1), py(y2)), QPoint(px(x2) - 1, py(y1) - 1 + 1));
        if (fill) {
            if (_hatch >= 128 && _hatch < 160) {
                painter.fillRect(r, Qt::white);
                painter.fillRect(r, QBrush(_hatchColor, _hatch == 131 ? Qt::BDiagPattern : Qt::FDiagPattern));
            } else {
                painter.fillRect(r, _fill);
            }
        }
        painter.setPen(_line);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
    QPainter painter;
    double _fx = 1, _fy = 1;
    long _ox = 0, _oy = 0;
    QColor _line = Qt::black, _fill = Qt::white, _hatchColor = Qt::red;
    int _hatch = 32;
    double _marker = 6;
    int _textHeight = 10;
    QColor _text = Qt::black;
};
