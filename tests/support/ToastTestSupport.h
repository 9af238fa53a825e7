#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QRect>
#include <QTextLayout>
#include <QWidget>

namespace qeltest {
// The part of a toast window that shows: its "lMain" layout in screen coordinates. The
// transparent padding around it may reach past the work area (stacked toasts overlap by it).
inline QRect ShownToastRect(const QWidget *AToast)
{
    const auto *main = AToast->findChild<QWidget *>(QStringLiteral("lMain"));
    return main ? QRect(main->mapToGlobal(QPoint(0, 0)), main->size()) : AToast->frameGeometry();
}

// Lays ALabel's text out at the label's width as a word-wrapped label does: every line must
// fit. The number of lines.
inline int ExpectTextFitsLabel(const QLabel *ALabel)
{
    QTextLayout layout(ALabel->text(), ALabel->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(ALabel->width());
        EXPECT_LE(line.naturalTextWidth(), ALabel->width() + 1)
            << "a line runs past the label: " << ALabel->text().toStdString();
        ++lines;
    }
    layout.endLayout();
    return lines;
}
} // namespace qeltest
