// The shipped demo batch file run from the Run Batch button with the reference engine.
#include "demo_program.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(EndToEnd, ShippedBatchFileRunsItsJobsAndLeavesTheirReports) {
    ASSERT_TRUE(copyFile(QStringLiteral(BRINDALE_BIN_DIR) + "brindale.bat",
                         folder.filePath("brindale.bat")));
    form().BatchButton->click();
    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join('\n').toStdString();
    EXPECT_EQ(terminations, 0);
    EXPECT_EQ(form().BatchJobDisp->text(), "3");
    EXPECT_FALSE(form().runState().batchMode);
    EXPECT_FALSE(form().engine().loaded());
    EXPECT_TRUE(form().BatchButton->isEnabled());
    EXPECT_EQ(form().Edit1->text(),
              "-out batch_warm -t 40000 -use 10000  -in_strt lot_sequence.strt");
    // Each job simulated its whole -t and wrote its final output into the folder of its set
    // line, which the file names relative to its own folder.
    const struct {
        const char* name;
        const char* minutes;
    } jobs[] = {{"batch_fifo", "20000"}, {"batch_rule1", "30000"}, {"batch_warm", "40000"}};
    for (const auto& job : jobs) {
        const QByteArray report = contentOf(outFile(QString::fromLatin1(job.name) + ".out"));
        EXPECT_TRUE(report.startsWith(QByteArray("Corvex5 final output of ") + job.name +
                                      " at minute " + job.minutes))
            << job.name << ":\n"
            << report.left(200).constData();
        EXPECT_TRUE(report.contains("toolsets\t16\t\n")) << job.name;
    }
}

} // namespace
