// The progress bar control: a bar filled from the minimum to the maximum of its range as far as its
// position. Setting the position moves the bar at once; positions outside the range show as the
// nearest end.
#pragma once

#include "platform/gui/controls.h"

// The range of a progress bar: minimum and maximum.
struct Range
{
    int Min = 0;
    int Max = 100;
};

class ProgressBar : public Control
{
  public:
    ProgressBar(Window* owner, int id, POINT origin, SIZE size);
    // A progress bar bound to the control of that id in the owner's layout.
    ProgressBar(Window* owner, int id);

    Range GetRange() const;
    // A maximum below the minimum is taken as equal to it. The position is kept inside the range.
    void SetRange(const Range& range);
    // The position the bar shows.
    int Position() const;
    void Position(int position);
    // The position last given to Position(int), as the bar shows it; the range's minimum before that.
    int OldPosition() const { return _nOldPosition; }

  private:
    int _nOldPosition = 0;
};
