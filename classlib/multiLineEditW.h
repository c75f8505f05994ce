// MultiLineEditW: a multi-line edit whose text is exchanged with the program as wide text, a byte
// string of UTF-16 code units (two bytes each, low byte first, no terminator).
//
// The edit control of this window system holds Unicode text from the start, so the replacement of the
// control's window by a wide-character window has no window to swap: the control's window is kept
// (with its style, place, size, parent, id, font and text) and is shown, and the control counts as
// re-created. Everything else works as on a system with narrow controls: a control that has a window
// when it is constructed asks itself for the re-creation (WM_USER, wParam 62) and is wide at once; one
// without a window becomes wide at the first Show at which it has one.
#pragma once

#include "platform/gui/controls.h"

#include <optional>
#include <string>

class MultiLineEditW : public MultiLineEdit {
public:
    // The message by which the control asks itself for its re-creation: WM_USER with this wParam.
    static constexpr WPARAM RecreateRequest = 62;

    // A control at a place of its own, with the window style bits given (0: none added).
    MultiLineEditW(Window* owner, int id, POINT origin, SIZE size, DWORD style = 0);
    // A control bound to the edit of that id in the owner's layout.
    MultiLineEditW(Window* owner, int id);

    // Wide text. Reading gives the window's text (line breaks as CR LF); the empty string when the
    // control has no window. Assigning sets the window's text: a zero code unit ends the text early,
    // an odd last byte is not a code unit and is ignored. A value that is not a string (nullopt) leaves
    // the window's text alone; the assignments return the value taken (nullopt: the empty string).
    std::string TextValue() const override;
    void TextValue(const std::string& wideText) override;
    std::string CurrentText() const { return getTextW(); }
    std::string CurrentText(const std::optional<std::string>& wideText) { return setTextW(wideText); }
    std::string Value() const { return getTextW(); }
    std::string Value(const std::optional<std::string>& wideText) { return setTextW(wideText); }

    // The font assignment: the font is given to the control without rescaling the control.
    const Font& assignFont(const Font& font);

    // TRUE when the control's window is a wide-character window (a window exists).
    bool isUnicode() const;
    bool isRecreated() const { return _lRecreated; }

    LRESULT Dispatch(Event& event) override;
    // Re-creates a control that is not wide yet, then shows it.
    void Show() override;

    std::string getTextW() const;
    std::string setTextW(const std::optional<std::string>& wideText);
    // Replaces the control's window by a wide-character window (see the file comment).
    void recreate();

private:
    void init(DWORD style);
    bool _lRecreated = false;
};
