// What a form laid out by layouts must give every control whatever the font: shown, inside its
// window and whole, its caption not cut.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <gtest/gtest.h>

// Searches the whole tree below the window, so nested controls are checked too. Only named
// controls count, and isVisibleTo asks whether a control would show with the window, so the window
// itself need not be shown. EXPECT rather than ASSERT lets one run report every cut control, each
// under its object name.
inline void expectEveryControlWhole(const QWidget& window) {
    const QRect inside = window.rect();
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        const bool isControl =
            qobject_cast<const QAbstractButton*>(control) || qobject_cast<const QLabel*>(control) ||
            qobject_cast<const QLineEdit*>(control) || qobject_cast<const QComboBox*>(control) ||
            qobject_cast<const QGroupBox*>(control);
        // Parts of composite controls (a combo box's own field) go with their control.
        if (!isControl || !control->isVisibleTo(&window) || control->objectName().isEmpty() ||
            qobject_cast<const QComboBox*>(control->parentWidget()))
            continue;
        SCOPED_TRACE(control->objectName().toStdString());
        // The position is mapped to the window because a nested control's own geometry is relative
        // to its parent.
        const QRect place(control->mapTo(&window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(inside.contains(place)) << "outside the window";
        const QSize least = control->minimumSizeHint();
        EXPECT_GE(control->height(), least.height()) << "cut";
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            // The ampersand only marks the shortcut letter and takes no width, so it is left out
            // of the measurement.
            const QString text = QString(label->text()).remove(QLatin1Char('&'));
            EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width())
                << "caption cut";
        } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
            EXPECT_LE(group->fontMetrics().horizontalAdvance(group->title()), group->width())
                << "caption cut";
        } else if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            const int margin =
                button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
            const QString text = button->text().remove(QLatin1Char('&'));
            EXPECT_LE(button->fontMetrics().horizontalAdvance(text) + margin, button->width())
                << "caption cut";
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
            // A hint is drawn only while the field is empty. Typed text is not measured, as it may
            // scroll.
            if (edit->text().isEmpty() && !edit->placeholderText().isEmpty()) {
                EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->placeholderText()),
                          edit->width() - 8)
                    << "hint cut";
            }
        } else {
            // Combo boxes and buttons other than push buttons end here; their minimum size hint
            // already counts the arrow or the check mark.
            EXPECT_GE(control->width(), least.width()) << "caption cut";
        }
    }
}
