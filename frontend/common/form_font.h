// The forms were laid out for an 8-point "MS Sans Serif"; where that face is missing, the
// metrically close sans faces keep the captions inside their controls.
#pragma once

#include <QFont>
#include <QStringList>

inline QFont formFont(int pointSize, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans"),
                      QStringLiteral("Helvetica")});
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}
