// The shipped demo batch file run from the Run Batch button with the reference engine.
#include "demo_program.h"

#include "IntCont/int_control.h"
#include "SimSpecial/sim_spec.h"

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

// The engine answers each step with the minutes it advanced, so the last answer of a
// bottleneck-control run is not 0; the run still ends with its final output, and a later Run
// Batch gives every job its own.
TEST_F(EndToEnd, BottleneckRunGivesItsFinalOutputAndALaterBatchGivesEveryJobItsOwn) {
    form().Edit1->setText("-in_strt lot_sequence.strt -out bottleneck -t 6000");
    form().InitButton->click();
    ASSERT_TRUE(form().runState().initialised) << statusList().join('\n').toStdString();
    form().SimSpecButton->click();
    form().Edit2->setText("2000");
    windows->Int_control->Buf_in->setText("4");
    windows->Int_control->Buffer_out->setText("10");
    windows->SimSpec->BoContButton->click();
    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join('\n').toStdString();
    EXPECT_FALSE(form().runState().initialised);
    EXPECT_TRUE(contentOf(outFile("bottleneck.out"))
                    .startsWith("Corvex5 final output of bottleneck at minute 6000"))
        << contentOf(outFile("bottleneck.out")).left(200).constData();

    QFile batch(folder.filePath("jobs.bat"));
    ASSERT_TRUE(batch.open(QIODevice::WriteOnly));
    batch.write("set CORVEX_IN_DIR=IN\nset CORVEX_OUT_DIR=OUT\n"
                "Corvex5 -out after1 -t 3000\nCorvex5 -out after2 -t 4000\n");
    batch.close();
    form().BatchEdit->setText(folder.filePath("jobs.bat"));
    form().BatchButton->click();
    EXPECT_TRUE(dialogs.texts.isEmpty()) << dialogs.texts.join('\n').toStdString();
    for (const char* job : {"after1", "after2"})
        EXPECT_TRUE(contentOf(outFile(QString::fromLatin1(job) + ".out"))
                        .startsWith(QByteArray("Corvex5 final output of ") + job))
            << job;
}

} // namespace
