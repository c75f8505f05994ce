// Types into the name field of the file or folder dialog that is open now, as a user does: key by
// key, the dialog following each key (completion, selection), then Return.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

// dialog: the dialog typed into (null when none is open). beforeReturn, where given, runs just
// before Return is pressed (a refusal box opened by Return holds the test until it is closed).
inline void typeIntoFileDialog(const std::string& text, QFileDialog*& dialog,
                               const std::function<void(QFileDialog*)>& beforeReturn = {})
{
    dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->clear();
    for (const QChar ch : QString::fromStdString(text)) {
        QTest::keyClicks(edit, QString(ch));
        QCoreApplication::processEvents(); // what the key set off, as far as it has come
    }
    if (beforeReturn)
        beforeReturn(dialog);
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
}
