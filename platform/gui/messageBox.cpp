// Modal message boxes on QMessageBox.
#include "platform/gui/messageBox.h"

#include "platform/gui/handle_qt.h"
#include "platform/sys/sound.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Function-local static that holds the test driver shared by every box; an empty function, the
// initial state, means real boxes are shown.
MessageBoxDriver& driver()
{
    static MessageBoxDriver d;
    return d;
}

// Passes the byte count explicitly, so the whole UTF-8 string converts, including any embedded
// null bytes.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// The steps run in a fixed order: question beep, then the driver, then a headless answer when no
// Qt application exists (IDNO for yes/no types, IDOK otherwise), and only then a real dialog.
int run(const MessageBoxRequest& r)
{
    // A question comes with its beep, whoever answers it.
    if ((r.type & 0xF0) == MB_ICONQUESTION)
        PlaySoundA("SystemQuestion", SND_ALIAS | SND_ASYNC);
    if (driver())
        return driver()(r);
    if (QCoreApplication::instance() == nullptr)
        return (r.type & 0x0F) == MB_YESNO || (r.type & 0x0F) == MB_YESNOCANCEL ? IDNO : IDOK;

    QMessageBox box(widgetFromHwnd(r.owner));
    QString title = r.title.empty() ? QApplication::applicationDisplayName() : qs(r.title);
    box.setWindowTitle(title);
    box.setText(qs(r.text));
    // The high nibble selects the icon; a value outside the four icon codes leaves the box without
    // an icon.
    switch (r.type & 0xF0) {
    case MB_ICONHAND:
        box.setIcon(QMessageBox::Critical);
        break;
    case MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case MB_ICONEXCLAMATION:
        box.setIcon(QMessageBox::Warning);
        break;
    case MB_ICONASTERISK:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    // The low nibble selects the buttons; MB_OK and any unlisted value get a single OK button.
    switch (r.type & 0x0F) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // Any result other than Ok, Yes or No, such as Cancel or closing the box, is answered as
    // IDCANCEL.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return IDOK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDCANCEL;
    }
}

MessageBoxRequest make(MessageBoxRequest::Kind kind, HWND owner, std::string title, std::string text, UINT type)
{
    MessageBoxRequest r;
    r.kind = kind;
    r.owner = owner;
    r.title = std::move(title);
    r.text = std::move(text);
    r.type = type;
    return r;
}

} // namespace

// Replaces the shared driver for all later boxes; passing an empty function brings back real
// dialogs.
void SetMessageBoxDriver(MessageBoxDriver d) { driver() = std::move(d); }

// The title stays empty, so run falls back to the application's display name.
ErrorBox::ErrorBox(HWND owner, std::string text)
    : _request(make(MessageBoxRequest::Kind::Error, owner, {}, std::move(text), MB_OK | MB_ICONHAND))
{
}
int ErrorBox::Show() { return run(_request); }

InfoBox::InfoBox(HWND owner, std::string title, std::string text)
    : _request(make(MessageBoxRequest::Kind::Info, owner, std::move(title), std::move(text), MB_OK | MB_ICONASTERISK))
{
}
int InfoBox::Show() { return run(_request); }

TextBox::TextBox(HWND owner, std::string title, std::string text, UINT type)
    : _request(make(MessageBoxRequest::Kind::Text, owner, std::move(title), std::move(text), type))
{
}
int TextBox::Show() { return run(_request); }
