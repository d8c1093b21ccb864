// A file of the given bytes, written whole for a test; returns its path.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

inline QString writtenFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    EXPECT_EQ(file.write(content), content.size()) << path.toStdString();
    return path;
}

// The whole content of a file; empty when it cannot be read.
inline QByteArray readWrittenFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An empty working folder for the life of a test, so that no file of the folder the test was
// started from (a brindale.bat in the build's bin folder) is found by a relative name.
class EmptyWorkingFolder {
public:
    EmptyWorkingFolder() { EXPECT_TRUE(QDir::setCurrent(folder_.path())); }
    ~EmptyWorkingFolder() { QDir::setCurrent(before_); }
    EmptyWorkingFolder(const EmptyWorkingFolder&) = delete;
    EmptyWorkingFolder& operator=(const EmptyWorkingFolder&) = delete;

private:
    QString before_ = QDir::currentPath();
    QTemporaryDir folder_;
};
