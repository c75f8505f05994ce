// Whether a window is shown whole as a user sees it under a window manager: the window manager has
// framed it (caption), every visible control lies inside the client area and inside its parent,
// and every control's text fits its control (a label's laid-out text in width and height, a
// button's caption in one line). Used on a real X server under twm.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <string>
#include <vector>

namespace wholeWin {

// Whether the window manager has framed the window with a caption: the frame is higher above the
// client area than beside it (a border alone is no caption).
inline bool hasCaption(const QWidget* window)
{
    const QWindow* h = window->windowHandle();
    return h != nullptr && window->isVisible() && h->frameMargins().top() > h->frameMargins().left() + 4;
}

// Waits until the window manager has framed the window and the frame has settled; false when no
// frame came.
inline bool waitForFrame(const QWidget* window, int ms = 4000)
{
    QElapsedTimer t;
    t.start();
    auto framed = [window] {
        const QWindow* h = window->windowHandle();
        return h != nullptr && window->isVisible() && h->frameMargins().top() > 0;
    };
    while (!framed() && t.elapsed() < ms)
        QTest::qWait(20);
    // The program places and sizes a window again once its frame is known.
    QRect last;
    for (int stable = 0; stable < 3 && t.elapsed() < ms + 3000;) {
        QTest::qWait(60);
        const QRect now = window->geometry();
        stable = now == last ? stable + 1 : 0;
        last = now;
    }
    return framed();
}

inline std::string nameOf(const QWidget* w)
{
    std::string s = w->metaObject()->className();
    if (!w->objectName().isEmpty())
        s += " " + w->objectName().toStdString();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        s += " \"" + l->text().left(40).toStdString() + "\"";
    else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        s += " \"" + b->text().toStdString() + "\"";
    else if (const auto* g = qobject_cast<const QGroupBox*>(w))
        s += " \"" + g->title().toStdString() + "\"";
    return s;
}

inline std::string rectText(const QRect& r)
{
    return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height()) + ")";
}

// A control the check looks at: not a part inside a scrolling view or a combo box (those scroll or
// pop up by design), and shown.
inline bool isControl(const QWidget* c, const QWidget* window)
{
    if (!c->isVisibleTo(window) || c->isWindow())
        return false;
    for (const QWidget* p = c->parentWidget(); p != nullptr && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea*>(p) != nullptr || qobject_cast<const QComboBox*>(p) != nullptr)
            return false;
    return true;
}

// What of the window is not shown whole, one line each; empty when all is whole.
inline std::vector<std::string> cutOff(const QWidget* window)
{
    std::vector<std::string> found;
    const QRect client = window->rect();
    for (const QWidget* c : window->findChildren<QWidget*>()) {
        if (!isControl(c, window))
            continue;
        const QRect inWindow(c->mapTo(window, QPoint(0, 0)), c->size());
        if (c->width() <= 1 || c->height() <= 1)
            continue; // a control of no size (a radio-button group, a group box drawn by its parent) shows nothing
        if (!client.contains(inWindow))
            found.push_back(nameOf(c) + " at " + rectText(inWindow) + " outside the client area " + rectText(client));
        else if (const QWidget* p = c->parentWidget(); p != nullptr && p != window && !p->rect().contains(c->geometry()))
            found.push_back(nameOf(c) + " " + rectText(c->geometry()) + " outside its parent " + nameOf(p) + " " +
                            rectText(p->rect()));

        const QFontMetrics fm(c->font());
        if (const auto* l = qobject_cast<const QLabel*>(c)) {
            // A line break at the end starts no line that shows.
            QString text = l->text();
            while (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            if (text.isEmpty() || l->textFormat() == Qt::RichText)
                continue;
            const QRect inner = l->contentsRect();
            const int flags = Qt::TextExpandTabs | (l->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect b =
                fm.boundingRect(QRect(0, 0, l->wordWrap() ? inner.width() : 100000, 100000), flags, text);
            const int needW = l->wordWrap() ? 0 : b.width();
            // One line: its letters must show (a large heading may leave the font's descent below
            // the label); more lines: every line's full height.
            const int needH = b.height() > fm.height() ? b.height() : fm.tightBoundingRect(text).height();
            if (needW > inner.width() + 1 || needH > inner.height() + 1)
                found.push_back(nameOf(c) + ": text of " + std::to_string(needW) + "x" + std::to_string(needH) +
                                " in " + std::to_string(inner.width()) + "x" + std::to_string(inner.height()));
        } else if (const auto* b = qobject_cast<const QAbstractButton*>(c)) {
            QString text = b->text();
            text.remove(QLatin1Char('&'));
            if (text.isEmpty())
                continue;
            int room = b->width();
            if (qobject_cast<const QPushButton*>(b) != nullptr)
                room -= 4; // the button's frame
            else if (qobject_cast<const QCheckBox*>(b) != nullptr)
                room -= b->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, b) +
                        b->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, b);
            else if (qobject_cast<const QRadioButton*>(b) != nullptr)
                room -= b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, b) +
                        b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
            const int needW = fm.horizontalAdvance(text);
            if (needW > room || fm.height() > b->height())
                found.push_back(nameOf(c) + ": caption of " + std::to_string(needW) + "x" +
                                std::to_string(fm.height()) + " in " + std::to_string(room) + "x" +
                                std::to_string(b->height()));
        } else if (const auto* g = qobject_cast<const QGroupBox*>(c)) {
            QString title = g->title();
            title.remove(QLatin1Char('&'));
            if (fm.horizontalAdvance(title) > g->width() - 8)
                found.push_back(nameOf(c) + ": title of " + std::to_string(fm.horizontalAdvance(title)) +
                                " wider than the frame of " + std::to_string(g->width()));
        }
    }
    return found;
}

// The window with its frame as the screen shows it, saved as PNG.
inline QImage grabFramed(const QWidget* window)
{
    const QRect f = window->frameGeometry();
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    return screen->grabWindow(0, f.x(), f.y(), f.width(), f.height()).toImage();
}

inline bool saveFramed(const QWidget* window, const std::string& file)
{
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    return grabFramed(window).save(QString::fromStdString(file));
}

} // namespace wholeWin
