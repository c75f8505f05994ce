// The font dialog of StandardFontDialog as a test drives it: when a driver is set, it is called from
// the event loop each time the toolkit's font dialog opens, with a view on that dialog. (The
// SetFontDialogDriver seam answers in place of the dialog instead; while it is set no dialog opens.)
#pragma once

#include <functional>
#include <string>

class FontDialogView
{
  public:
    virtual ~FontDialogView() = default;
    // The font the dialog shows (the starting font while nothing was changed).
    virtual std::string Family() const = 0;
    virtual int PointSize() const = 0;
    virtual bool Bold() const = 0;
    virtual bool Italic() const = 0;
    // Picks a font as the user would.
    virtual void Choose(const std::string& family, int pointSize, bool bold, bool italic) = 0;
    virtual void Accept() = 0;
    virtual void Reject() = 0;
};

// Null: none.
void SetFontDialogViewDriver(std::function<void(FontDialogView&)> driver);
