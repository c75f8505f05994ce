/*
 * Backs the progress bar control with a toolkit progress bar made in each constructor. Getters
 * read the widget; setters clamp before they write, so the bar and the remembered old position
 * agree. Without a widget, getters answer the default range or 0 and setters do nothing.
 */
#include "platform/gui/progressBar.h"
#include "platform/gui/window_qt.h"

#include <QProgressBar>

#include <algorithm>

namespace {

QProgressBar* barOf(const Control& c)
{
    return qobject_cast<QProgressBar*>(widgetOf(c));
}

QProgressBar* newBar()
{
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    bar->setFocusPolicy(Qt::NoFocus);
    return bar;
}

} // namespace

ProgressBar::ProgressBar(Window* owner, int id, POINT origin, SIZE size)
    : Control(owner, id, origin, size, {}, "ProgressBar")
{
    Create(newBar());
}

ProgressBar::ProgressBar(Window* owner, int id) : Control(owner, id, "ProgressBar")
{
    Create(newBar());
}

Range ProgressBar::GetRange() const
{
    const QProgressBar* bar = barOf(*this);
    return bar == nullptr ? Range{} : Range{bar->minimum(), bar->maximum()};
}

void ProgressBar::SetRange(const Range& range)
{
    if (QProgressBar* bar = barOf(*this)) {
        // A maximum below the minimum collapses to it, so {50, 10} becomes 50..50, and the stored
        // position is clamped into the new range and shown again.
        bar->setRange(range.Min, std::max(range.Min, range.Max));
        _nOldPosition = std::clamp(_nOldPosition, bar->minimum(), bar->maximum());
        bar->setValue(_nOldPosition);
    }
}

int ProgressBar::Position() const
{
    const QProgressBar* bar = barOf(*this);
    return bar == nullptr ? 0 : bar->value();
}

void ProgressBar::Position(int position)
{
    if (QProgressBar* bar = barOf(*this)) {
        _nOldPosition = std::clamp(position, bar->minimum(), bar->maximum());
        bar->setValue(_nOldPosition);
        // Repaints at once instead of waiting for the event loop, so the move shows during work
        // that does not return to it.
        bar->repaint();
    }
}
