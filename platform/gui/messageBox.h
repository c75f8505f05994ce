// Modal message boxes: ErrorBox, InfoBox and TextBox on QMessageBox. A modal-dialog driver can
// answer every box in place of the user (tests); without one the box is shown and waited for. A box
// with the question icon plays the system sound "SystemQuestion" as it comes up.
#pragma once

#include "platform/sys/wintypes.h"

#include <functional>
#include <string>

// Box types (buttons and icon), as Windows numbers them.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// What a box asks; the driver gets it and returns the answer (one of the ID values).
struct MessageBoxRequest {
    enum class Kind { Error, Info, Text };
    Kind kind = Kind::Text;
    HWND owner = nullptr;
    std::string title; // empty: the platform's caption
    std::string text;
    UINT type = MB_OK;
};
using MessageBoxDriver = std::function<int(const MessageBoxRequest&)>;
// Test seam: an empty function shows real boxes again.
void SetMessageBoxDriver(MessageBoxDriver driver);

// An error box: the text, an OK button and the error icon.
class ErrorBox {
public:
    ErrorBox(HWND owner, std::string text);
    int Show();

private:
    MessageBoxRequest _request;
};

// An information box: title, text, an OK button and the information icon.
class InfoBox {
public:
    InfoBox(HWND owner, std::string title, std::string text);
    int Show();

private:
    MessageBoxRequest _request;
};

// A box of any type (MB_ buttons | MB_ICON icon); Show returns the button chosen.
class TextBox {
public:
    TextBox(HWND owner, std::string title, std::string text, UINT type = MB_OK);
    int Show();

private:
    MessageBoxRequest _request;
};
