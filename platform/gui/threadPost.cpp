/*
 * Hands window posting and message boxes to the GUI thread by queueing lambdas on the application
 * object, whose event loop runs them in the order queued.
 */
#include "platform/gui/threadPost.h"

#include "platform/gui/messageBox.h"
#include "platform/gui/window.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

BOOL PostMessageFromThread(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Before the application exists, or after it is gone, nothing can run the work: the post fails
    // and the box is dropped.
    if (app == nullptr)
        return FALSE;
    // On the GUI thread the post happens at once and its own result is returned.
    if (QThread::currentThread() == app->thread())
        return PostMessage(hwnd, message, wParam, lParam);
    // The handle is looked up on the gui thread, where windows are made and destroyed.
    return QMetaObject::invokeMethod(
               app, [hwnd, message, wParam, lParam] { PostMessage(hwnd, message, wParam, lParam); },
               Qt::QueuedConnection)
               ? TRUE
               : FALSE;
}

void MessageBoxFromThread(std::string text, std::string caption)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    // The strings are moved into the lambda because the caller does not wait, and the lambda runs
    // after this function returns.
    QMetaObject::invokeMethod(
        app,
        [text = std::move(text), caption = std::move(caption)] {
            TextBox(nullptr, caption, text, MB_OK).Show();
        },
        Qt::QueuedConnection);
}
