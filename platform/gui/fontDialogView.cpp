// Finds the toolkit's font dialog when it is shown and hands it to the test's driver.
#include "platform/gui/fontDialogView.h"

#include <QApplication>
#include <QEvent>
#include <QFontDialog>
#include <QPointer>
#include <QTimer>

namespace {

// Function-local static that holds the driver; it starts empty.
std::function<void(FontDialogView&)>& viewDriver()
{
    static std::function<void(FontDialogView&)> driver;
    return driver;
}

class QtFontDialogView : public FontDialogView
{
  public:
    explicit QtFontDialogView(QFontDialog* dialog) : _dialog(dialog) {}
    std::string Family() const override { return _dialog->currentFont().family().toStdString(); }
    int PointSize() const override { return _dialog->currentFont().pointSize(); }
    bool Bold() const override { return _dialog->currentFont().bold(); }
    bool Italic() const override { return _dialog->currentFont().italic(); }
    void Choose(const std::string& family, int pointSize, bool bold, bool italic) override
    {
        QFont f(QString::fromStdString(family), pointSize, bold ? QFont::Bold : QFont::Normal, italic);
        _dialog->setCurrentFont(f);
    }
    void Accept() override { _dialog->accept(); }
    void Reject() override { _dialog->reject(); }

  private:
    QFontDialog* _dialog;
};

class FontDialogWatcher : public QObject
{
  public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Acts only while a driver is set; since the filter is installed on the application, Show
        // events of every object pass through it.
        if (event->type() == QEvent::Show && viewDriver()) {
            if (auto* dialog = qobject_cast<QFontDialog*>(watched)) {
                QPointer<QFontDialog> guard(dialog);
                // A zero timer runs the driver from the event loop once the show has completed.
                // Because the dialog is the timer's context object, the call is dropped if the
                // dialog is destroyed first, and the guard and visibility check cover a dialog
                // closed in between.
                QTimer::singleShot(0, dialog, [guard]() {
                    if (guard.isNull() || !guard->isVisible() || !viewDriver())
                        return;
                    QtFontDialogView view(guard.data());
                    viewDriver()(view);
                });
            }
        }
        // The event is never consumed.
        return QObject::eventFilter(watched, event);
    }
};

FontDialogWatcher* gWatcher = nullptr;

} // namespace

void SetFontDialogViewDriver(std::function<void(FontDialogView&)> driver)
{
    viewDriver() = std::move(driver);
    // The watcher is created once, parented to the application, and stays installed after the
    // driver is cleared; a QApplication must exist when the first driver is set.
    if (viewDriver() && gWatcher == nullptr && qApp != nullptr) {
        gWatcher = new FontDialogWatcher;
        gWatcher->setParent(qApp);
        qApp->installEventFilter(gWatcher);
    }
}
