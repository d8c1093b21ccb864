#include "load_data.h"

TLoadData::TLoadData(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("LoadData"));
    setWindowTitle(QStringLiteral("Corvex Load Data"));
}
