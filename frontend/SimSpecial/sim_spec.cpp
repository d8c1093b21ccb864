#include "sim_spec.h"

#include <QCloseEvent>

TSimSpec::TSimSpec(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("SimSpec"));
    setWindowTitle(QStringLiteral("Corvex Simulation Specialties"));
}

void TSimSpec::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && onClosed)
        onClosed();
}
