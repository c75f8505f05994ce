// Private to the platform layer: keys the X server sent to a window of ours that the toolkit has
// destroyed since (a closed popup), handed to the window that has the keyboard now.
#pragma once

// While at least one of these lives, a key (press or release) that the X server sent to a window
// the toolkit no longer knows goes to the window that has the keyboard now: the focus window, else
// the modal dialog shown last. Without it the toolkit drops such a key, since it delivers a key only
// to a window it knows.
//
// It happens where a popup closes with keys already on their way to it. A popup holds the keyboard
// while it is open (and under a window manager whose focus follows the pointer, the window under
// the pointer gets it too), so what is typed in that moment is sent to the popup's window; the
// toolkit destroys that window when it closes the popup (a menu left with Return, Escape or an item's
// letter, a combo box's list left with Escape, a file dialog's completion list closed when the
// dialog is taken as left), and the keys read after that are lost: the Return that should accept a
// file dialog, the first letters typed after a menu command. No other event is touched.
//
// The application object holds one for the program's life; a file or folder dialog holds one while
// it runs, so that it loses no key typed while its completion list opens and closes wherever it
// runs. The filter is installed with the first holder and removed with the last. GUI thread only.
class StrayKeyRedirect
{
  public:
    StrayKeyRedirect();
    ~StrayKeyRedirect();
    StrayKeyRedirect(const StrayKeyRedirect&) = delete;
    StrayKeyRedirect& operator=(const StrayKeyRedirect&) = delete;
};
