// The results window opened from the main window: by itself after an interactive Final output
// that wrote a run's tables, and from "Corvex" / "Results…".
#include "main_window_fixture.h"

#include "Results/results_window.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QLayout>

namespace {

// writeTables() joins this path directly to "fifo_", so RESULTS_FIXTURES has to end with a slash.
const QString kFixtures = QStringLiteral(RESULTS_FIXTURES);

class ResultsMenuTest : public MainWindowTest {
protected:
    // Brings each test to a run that is initialized and simulated, with FinalButton enabled, so
    // the test body only has to trigger the output. The form is shrunk into the screen corner to
    // leave room for the results window beside it.
    void SetUp() override {
        start();
        form().layout()->setSizeConstraint(QLayout::SetNoConstraint);
        form().layout()->setSizeConstraint(QLayout::SetNoConstraint);
        form().setMinimumSize(0, 0);
        form().resize(150, 100);
        form().move(0, 0);
        form().show();
        initialize();
        form().Edit2->setText(QStringLiteral("10"));
        form().SimuButton->click();
        ASSERT_TRUE(form().FinalButton->isEnabled());
        out = form().runState().outputDirectory;
        ASSERT_TRUE(QDir().mkpath(out));
    }
    // The fixture run "fifo"'s tables in the output folder under `name`.
    void writeTables(const QString& name) {
        for (const char* table : {"summary", "products", "lots", "toolsets", "wip"}) {
            // The multi-argument arg() fills the placeholders in one pass, so a percent sign in
            // the folder path is not taken for another one. Name "old" with table "wip" gives
            // old_wip.csv.
            const QString to = QStringLiteral("%1/%2_%3.csv").arg(out, name, table);
            // QFile::copy() does not overwrite, so a file of that name has to go first; it may
            // also be missing, hence the unchecked result.
            QFile::remove(to);
            ASSERT_TRUE(QFile::copy(QStringLiteral("%1fifo_%2.csv").arg(kFixtures, table), to));
        }
    }
    // The next Final output writes the tables, as an engine that writes them does.
    void tablesWithFinalOutput(const QString& name) {
        fake->clear();
        FakeScript script;
        // The name is captured by value because the action runs after this function has returned,
        // during the scripted call.
        script.action = [this, name] { writeTables(name); };
        fake->script("_Corvex_GetFinalOutput", 1, script);
    }
    bool resultsShown() const {
        // The window pointer can be null, which counts as not shown.
        return form_()->resultsWindow() && form_()->resultsWindow()->isVisible();
    }
    const TForm1* form_() const { return windows->Form1.get(); }

    QString out;
};

TEST_F(ResultsMenuTest, InteractiveFinalOutputShowsTheRun) {
    tablesWithFinalOutput("e2e");
    form().FinalButton->click();
    ASSERT_TRUE(resultsShown());
    const TResults& results = *form().resultsWindow();
    ASSERT_EQ(results.runs().size(), 1u);
    EXPECT_EQ(results.runs().front().name, "e2e");
    EXPECT_FALSE(results.frameGeometry().intersects(form().frameGeometry()));
}

TEST_F(ResultsMenuTest, NoWindowForAnEarlierRunsTables) {
    writeTables("old");
    const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& file : QDir(out).entryList({"old_*.csv"})) {
        QFile f(out + "/" + file);
        // setFileTime() needs an open file, and ReadWrite keeps the contents that WriteOnly would
        // truncate.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(past, QFileDevice::FileModificationTime));
    }
    form().FinalButton->click();
    // Shows that the click did reach the engine, so the missing window comes from the hour-old
    // tables.
    EXPECT_EQ(callsOf("_Corvex_GetFinalOutput").size(), 1u);
    EXPECT_FALSE(resultsShown());
}

TEST_F(ResultsMenuTest, NoWindowAfterTheFinalOutputOfABatchOrTheSpecialties) {
    tablesWithFinalOutput("batch");
    form().finalOutput(); // what the batch run and the specialties call
    // The tables must exist here, or the missing window would prove nothing.
    ASSERT_TRUE(QFile::exists(out + "/batch_summary.csv"));
    EXPECT_FALSE(resultsShown());
}

TEST_F(ResultsMenuTest, NoWindowWhenTurnedOffInTheSettingsFile) {
    QFile ini(form().settingsFile());
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Results]\nOpenAfterFinalOutput=0\n");
    // Closing flushes the text to disk before the click below.
    ini.close();
    tablesWithFinalOutput("off");
    form().FinalButton->click();
    ASSERT_TRUE(QFile::exists(out + "/off_summary.csv"));
    EXPECT_FALSE(resultsShown());
}

TEST_F(ResultsMenuTest, MenuOpensAChosenRunStartingAtTheLatest) {
    writeTables("first");
    // The answer is set before the trigger because the dialog is answered during it.
    dialogs.openFileAnswer = out + "/first_summary.csv";
    form().Results1->trigger();
    ASSERT_FALSE(dialogs.openFileRequests.empty());
    EXPECT_EQ(dialogs.openFileRequests.back().first, "Open a run's results");
    EXPECT_EQ(dialogs.openFileRequests.back().second, out + "/first_summary.csv");
    ASSERT_TRUE(resultsShown());
    EXPECT_EQ(form().resultsWindow()->runs().front().name, "first");
    EXPECT_TRUE(form().resultsWindow()->AutoOpenCheck->isChecked());

    // Cancelled: the window stays as it was.
    dialogs.openFileAnswer.clear();
    form().Results1->trigger();
    EXPECT_EQ(form().resultsWindow()->runs().front().name, "first");
}

} // namespace
