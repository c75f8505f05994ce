// The non-blocking box of the message service while the class library's WAITBOX is not at hand:
// a free window with a text column of fixed width and a picture right of it, a caption that counts
// down the seconds left ("Fehler -- 15"), and a close box that only hides it. Its one-second timer
// (id 1) runs from construction to destruction; the box hides itself at the tick after the count
// reached 0, and RESETTIMER starts the count again.
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/window.h"

#include <string>

class MsgWaitBox : public ChildAppWindow {
public:
    // caption: base of the caption; seconds: length of the count-down; width: text column in pixels
    // (at least 100); pictureName: a picture resource shown right of the text ("" none).
    MsgWaitBox(const std::string& caption, int seconds, int width, const std::string& pictureName);
    ~MsgWaitBox() override;

    // Lays the box out for a text: CR LF, "<LF>" and "<lf>" break lines, lines wrap at words to the
    // column width, a word wider than the column is shortened in the middle with "...", an empty
    // text shows "Wait!".
    void textValue(const std::string& text);
    std::string shownText() const;
    void resetTimer();
    // Seconds left of the count-down.
    int timer() const;

    LRESULT Dispatch(Event& event) override;
    bool QueryClose(Event& event) override;
    void Destroy() override;

private:
    void showCaption();
    std::string _cCaption; // with " -- "
    int _nSeconds;
    int _nTicks = 0;
    int _nBoxWidth;
    int _nImageWidth = 0;
    int _nImageHeight = 0;
    FixedText* _oText = nullptr;
    FixedBitmap* _oBitmap = nullptr;
};

// The wrapping rule of the box, on a measure of a text's pixel width (for tests).
template <class Measure>
std::string waitBoxLayout(const std::string& text, int width, Measure measure);
