// What a person sees of a box's text that the box laid out itself (layoutBoxText) and is as tall as:
// every line whole inside the text control, none broken once more by the control (a line broken
// again would push the last one below the box's edge).
#pragma once

#include "platform/gui/controls.h"
#include "platform/gui/window_qt.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QString>

inline void expectEveryLineShownWhole(FixedText& text)
{
    auto* label = qobject_cast<QLabel*>(widgetOf(text));
    ASSERT_NE(label, nullptr);
    // The height the text takes at the control's width, as the control breaks it (the line feed
    // that ends the last line adds no line anyone sees).
    QString shown = label->text();
    while (shown.endsWith('\n'))
        shown.chop(1);
    const QFontMetrics metrics = label->fontMetrics();
    const int flags = Qt::AlignLeft | (label->wordWrap() ? Qt::TextWordWrap : 0);
    EXPECT_LE(metrics.boundingRect(QRect(0, 0, label->width(), 100000), flags, shown).height(), label->height())
        << "the text needs more lines than the box was laid out for";
    for (const QString& line : shown.split('\n'))
        EXPECT_LE(metrics.horizontalAdvance(line.trimmed()), label->width()) << line.toStdString();
}
