// The specialties window driving the real main window over the fake engine: whole optimiser
// and bottleneck-control runs, checked by the engine calls they make and the files they write.
#include "SimSpecial/optimiser_chart.h"
#include "SimSpecial/sim_spec.h"
#include "main_window_fixture.h"
#include "scripted_random.h"
#include "whole_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QTest>
#include <QTextBrowser>
#include <QValueAxis>

#include <algorithm>

#include "wmsg.h"

namespace {

using Call = std::pair<std::string, std::vector<int32_t>>;

// Gives "<missing>" for a file that cannot be opened, so a failed comparison tells an absent file
// from an empty one, which would give an empty array.
QByteArray slurp(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The indicators are line edits whose state shows solely in their Base colour. The comparison is
// exact, so a shade other than (0, 128, 0) counts as neither green nor red and fails both helpers.
bool isGreen(const QLineEdit* indicator) {
    return indicator->palette().color(QPalette::Base) == QColor(0, 128, 0);
}
bool isRed(const QLineEdit* indicator) {
    return indicator->palette().color(QPalette::Base) == QColor(255, 0, 0);
}

// Holds the window under test in a fixed world: US locale, scripted draws, a clock moved by
// simulations and a constant seed. A test normally calls openSpecialties, then scripts engine
// answers and draws, then clicks a button. The click returns when the run is over, so the checks
// can follow directly.
class SimSpecTest : public MainWindowTest {
protected:
    void SetUp() override {
        // The log's date is expected as "1/2/24", the US short form of 2 January 2024, so the
        // machine's own locale must not reach the run. TearDown sets the C locale again for the
        // tests that follow.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Comes first, because the folder and the windows used below belong to the fixture's
        // started state.
        start();
        ASSERT_TRUE(QDir(folder.path()).mkpath("IN"));
        ASSERT_TRUE(QDir(folder.path()).mkpath("OUT"));
        // Three toolsets with 3, 4 and 2 machines. The lines follow one layout: a title, the
        // number of toolsets, a heading, then one line per toolset whose fields each end in a tab.
        writeInput("mach_dat.mset", "Machine set\r\n3\r\nname\tcount\t\r\n"
                                    "a\t3\t0\t\r\nb\t4\t0\t\r\nc\t2\t0\t\r\n");
        // b: minimum and maximum 2, the start 0 takes the model's 4 and is lowered to 2;
        // c: every 0 takes the model's count.
        writeInput("mach_dat.opti", "Limits\r\n 3 \r\nname\tmin\tmax\tstart\tprice\t\r\n"
                                    "a\t1\t5\t3\t1000000\t\r\nb\t2\t2\t0\t500000\t\r\n"
                                    "c\t0\t0\t0\t2000000\t\r\n");
        // Starts with an empty script, so a draw in a test that did not call useDraws is reported
        // as a failure instead of quietly taking a value.
        auto scripted =
            std::make_unique<ScriptedRandom>(std::deque<int32_t>{}, std::deque<double>{});
        // The window takes ownership of the generator. This raw pointer stays behind for looking
        // at seeds and leftovers, and is good only until the next setRandomSource, which is why
        // useDraws renews it.
        random = scripted.get();
        specialties().setRandomSource(std::move(scripted));
        // A simulation takes a minute of wall time.
        specialties().clock = [this] {
            // Time comes from the number of recorded simulations, not from a real clock. After
            // four of them it reads 13:18:15, so durations and log times can be compared as exact
            // texts.
            return QDateTime(QDate(2024, 1, 2), QTime(13, 14, 15))
                .addSecs(60 * static_cast<qint64>(callsOf("_Corvex_Sim").size()));
        };
        // A constant seed, which lets a test check that the generator was seeded with this value
        // and how often.
        specialties().seedSource = [] { return 4711u; };
    }

    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        MainWindowTest::TearDown();
    }

    TSimSpec& specialties() { return *windows->SimSpec; }

    // Writes bytes unchanged into the IN folder, replacing a file of that name. A failed ASSERT in
    // a helper ends the helper alone; the calling test is marked failed but carries on.
    void writeInput(const QString& name, const QByteArray& text) {
        QFile file(QDir(folder.path()).filePath("IN/" + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Only builds the path; the file need not exist, which the tests for absent output rely on.
    QString output(const QString& name) const {
        return QDir(folder.path()).filePath("OUT/" + name);
    }

    // Replaces the whole script, so it must be called before the run is started. Bits decide
    // random steps of a toolset's count; units decide whether a worse configuration is accepted.
    void useDraws(std::deque<int32_t> bits, std::deque<double> units) {
        auto scripted = std::make_unique<ScriptedRandom>(std::move(bits), std::move(units));
        random = scripted.get();
        specialties().setRandomSource(std::move(scripted));
    }

    // Initialize in the main window, then Sim Special, as a user starts.
    void openSpecialties() {
        // The engine is initialised here, through the main window. The first configuration of a
        // run therefore uses this engine and makes no _Corvex_Init call of its own.
        initialize();
        form().SimSpecButton->click();
        ASSERT_TRUE(specialties().isVisible());
        ASSERT_TRUE(form().runState().specialtiesOpen);
        // Drops the calls made while initialising, so the expected lists start with the run itself
        // and call number 1 in a script means the first call after this point. Scripts must be set
        // after openSpecialties for the same reason.
        fake->clear();
        // Every simulation reports two progress steps: WIP mean 50, spread 200.
        fake->setMessagesPerSim({{CORVEX_MSG_STATUS, "Status =   1% wip = 30;"},
                                 {CORVEX_MSG_STATUS, "Status =   2% wip = 70;"}});
    }

    // Reduces the recorded calls to name and integers, the form in which pass and
    // firstConfiguration state them. Text arguments are left out of the comparison.
    std::vector<Call> engineCalls() const {
        std::vector<Call> result;
        // The window handle that _Corvex_Init receives differs from run to run.
        for (const FakeCall& call : fake->calls())
            result.emplace_back(call.name,
                                call.name == "_Corvex_Init" ? std::vector<int32_t>{} : call.ints);
        return result;
    }

    // The calls of one evaluated configuration after the first.
    static std::vector<Call> pass(std::vector<int32_t> counts, bool better, bool readsUsage = true,
                                  bool resets = true) {
        // Starts with _Corvex_Init because the pass before ended in _Corvex_UndoInit. The counts
        // have to be set after that and before _Corvex_Sim, or the simulation would run with the
        // model's own machine counts.
        std::vector<Call> calls{{"_Corvex_Init", {}}, {"_Corvex_GetToolsetCount", {}}};
        for (int32_t i = 0; i < static_cast<int32_t>(counts.size()); ++i)
            calls.push_back({"_Corvex_MachineCount", {i, counts[static_cast<std::size_t>(i)]}});
        // The interval in minutes, the same 200000 that the log reports as simulation duration and
        // that the cost factor 200000 / 2628000 uses.
        calls.push_back({"_Corvex_Sim", {200000}});
        calls.push_back({"_Corvex_GetOutWafCount", {}});
        // The final output is fetched just for a configuration with a higher objective than the
        // current one. One accepted by a random draw does not fetch it.
        if (better)
            calls.push_back({"_Corvex_GetFinalOutput", {}});
        // One usage reading per toolset, in index order. In a script these calls are numbered
        // through the run: with three toolsets, calls 1 to 3 belong to the second configuration
        // and 4 to 6 to the third.
        if (readsUsage)
            for (int32_t i = 0; i < static_cast<int32_t>(counts.size()); ++i)
                calls.push_back({"_Corvex_GetLastUse", {i}});
        // False for a run that was stopped, which leaves the simulated model loaded.
        if (resets)
            calls.push_back({"_Corvex_UndoInit", {}});
        return calls;
    }
    // The start vector 3 2 2: a takes its start of 3, b is lowered to its maximum 2, and c takes
    // the model's 2. There is no initialisation, since openSpecialties did it, and no final output
    // or usage reading.
    static std::vector<Call> firstConfiguration(bool resets = true) {
        std::vector<Call> calls{{"_Corvex_MachineCount", {0, 3}},
                                {"_Corvex_MachineCount", {1, 2}},
                                {"_Corvex_MachineCount", {2, 2}},
                                {"_Corvex_Sim", {200000}},
                                {"_Corvex_GetOutWafCount", {}}};
        if (resets)
            calls.push_back({"_Corvex_UndoInit", {}});
        return calls;
    }
    // Strings the calls of several configurations together in order, so that one comparison covers
    // the whole run, including calls that should not be there.
    static std::vector<Call> joined(std::initializer_list<std::vector<Call>> parts) {
        std::vector<Call> all;
        for (const auto& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    }

    // Builds the expected log from the values that differ between tests; the rest are the window's
    // default settings and the start vector. The extra lines, for the two check boxes, come last.
    // The time is a placeholder that log() puts in.
    static QByteArray logText(const char* iterationsDone, const char* totalTime,
                              const char* annealing, const QByteArray& extra = {}) {
        return QByteArray("Input data of optimization at 1/2/24 ") + "%TIME%\r\n" +
               "No. of iterations:   4\r\n"
               "Rev. per wafer:      1000\r\n"
               "Depreciation:        2628000\r\n"
               "Iterations done:     " +
               iterationsDone + "\r\nTotal optim. time:   " + totalTime +
               "\r\nAnnealing const.:    " + annealing +
               "\r\n"
               "Min. percentage:     25\r\n"
               "Mid. percentage:     40\r\n"
               "Max. percentage:     65\r\n"
               "Start vector:        3 2 2 \r\n"
               "Simulation duration: 200000\r\n"
               "Usage time:          0\r\n"
               "Corvex command line: -in_strt lot_sequence.strt -out fabdll\r\n" +
               extra;
    }
    // Puts the placeholder where the expected time stands. If the log holds another time, nothing
    // is replaced and the comparison with logText fails, so the time is checked too.
    QByteArray log(const char* time) const {
        return slurp(output("fabdll_opt.log")).replace(time, "%TIME%");
    }

    // Not owned: it points at the generator most recently handed to the window.
    ScriptedRandom* random = nullptr;
};

// Compared byte for byte, so the column widths matter. The last three columns are toolsets 0 to 2,
// that is a, b and c.
const QByteArray kDataHeading = "Tool count optimization\r\n"
                                "Iter. objective  wafers meanWIP  stdWIP  accept   0   1   2\r\n";
// Valid when the first simulation yields 500 wafers: 500 * 1000 - 608829 = -108829. A test
// expecting this row must script _Corvex_GetOutWafCount call 1 with 500. The mean WIP of 50 comes
// from the two status messages, (30 + 70) / 2.
const QByteArray kFirstRow = "    1   -108829     500      50     200       1   3   2   2\r\n";

// Four configurations. The factor is 200000 / 2628000; the costs of (3 2 2), (4 2 1), (5 2 1)
// and (5 2 2) are 608829, 532725, 608829 and 761036.
TEST_F(SimSpecTest, AWholeOptimisationMakesItsCallsAndWritesBothFiles) {
    openSpecialties();
    specialties().IterEdit->setText("4");
    // Wafers for the four configurations. At 1000 revenue each, less the cost, the objectives are
    // -108829, 560000 - 532725 = 27275, 540000 - 608829 = -68829 and 600000 - 761036 = -161036.
    for (int call = 1; call <= 4; ++call)
        fake->script("_Corvex_GetOutWafCount", call,
                     {{}, {}, std::vector{500, 560, 540, 600}[call - 1]});
    // Read after the second and the third configuration, three values each. 70, 50, 30 lead to (5
    // 2 1), since only a lies above the 65 % limit. 90, 10, 80 lead to (5 2 2): a is already at
    // its maximum 5 and c goes up by one.
    const int32_t usage[] = {70, 50, 30, 90, 10, 80};
    for (int call = 1; call <= 6; ++call)
        fake->script("_Corvex_GetLastUse", call, {{}, {}, usage[call - 1]});
    // Starts as true and is set inside the third simulation, while the run is going on. That the
    // callback ran follows from the call list below, which holds four simulations.
    bool buttonsDisabled = true;
    fake->script("_Corvex_Sim", 3,
                 {{},
                  [&] {
                      buttonsDisabled = !specialties().SimAnnealButton->isEnabled() &&
                                        !specialties().BoContButton->isEnabled();
                  },
                  {}});
    // Pass 1 steps at random: a draws 1, b is fixed, c is at its maximum and steps down.
    // Pass 2 adds to a (70 %), pass 3 to a (held at 5) and c (80 %); b stays at 2.
    useDraws({1}, {0.5, 0.95});

    specialties().SimAnnealButton->click();

    // Only the second configuration improves on the one before it, so it alone has the final
    // output call. The last pass still reads usage and resets, as the others do.
    EXPECT_EQ(engineCalls(), joined({firstConfiguration(), pass({4, 2, 1}, true),
                                     pass({5, 2, 1}, false), pass({5, 2, 2}, false)}));
    // The accept column holds 1 for a better configuration, 2 for a worse one accepted by the draw
    // and 0 for a rejected one. Configuration 3 is worse by 96104 and gets in with the draw 0.5;
    // configuration 4 is refused with 0.95.
    EXPECT_EQ(slurp(output("fabdll_opt.data")),
              kDataHeading + kFirstRow +
                  "    2     27275     560      50     200       1   4   2   1\r\n"
                  "    3    -68829     540      50     200       2   5   2   1\r\n"
                  "    4   -161036     600      50     200       0   5   2   2\r\n");
    EXPECT_EQ(log("13:18:15"), logText("4", "00:04:00", "644560"));
    // One entry means the generator was seeded once for the whole run, not once per configuration.
    EXPECT_EQ(random->seeds, std::vector<uint32_t>{4711});
    // The scripted generator reports missing values but not leftover ones, so a run that draws too
    // little is noticed here.
    EXPECT_EQ(random->bitsLeft() + random->unitsLeft(), 0u);
    EXPECT_TRUE(buttonsDisabled);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join("; ").toStdString();

    // What the window showed last: configuration 4, rejected.
    EXPECT_EQ(specialties().ActIterEdit->text(), "4");
    EXPECT_EQ(specialties().ObjEdit->text(), "-161036");
    EXPECT_EQ(specialties().WafOutEdit->text(), "600");
    // The acceptance probability of configuration 4, measured against the accepted configuration
    // 3: 161036 - 68829 = 92207 worse, and exp(-92207 / 644560) = 0.867. The draw 0.95 lies above
    // it, hence the rejection.
    EXPECT_EQ(specialties().ExpEdit->text(), "8.67E-1");
    EXPECT_EQ(specialties().WipEdit->text(), "50");
    EXPECT_EQ(specialties().StdWipEdit->text(), "200");
    EXPECT_EQ(specialties().AnnealEdit->text(), "644560");
    EXPECT_EQ(specialties().AnnealEdit->toolTip(), "Cooled constant");
    EXPECT_EQ(specialties().IterTimeEdit->text(), "00:01:00");
    EXPECT_EQ(specialties().TotalTimeEdit->text(), "00:04:00");
    EXPECT_TRUE(isRed(specialties().BetterEdit));
    EXPECT_TRUE(isRed(specialties().RandEdit));
    // Red although b's usage of 10 % is under 25: b's minimum and maximum are both 2, so no
    // machine is taken away.
    EXPECT_TRUE(isRed(specialties().Delete025Edit));
    EXPECT_TRUE(isRed(specialties().Delete40Edit));
    EXPECT_TRUE(isGreen(specialties().AddEdit));
    EXPECT_EQ(specialties().Label17->text(), "Del 25");
    EXPECT_EQ(specialties().Label18->text(), "Add 65");
    EXPECT_EQ(specialties().Label19->text(), "Del 40");
    EXPECT_EQ(specialties().Chart->evaluated()->count(), 4);
    EXPECT_EQ(specialties().Chart->current()->count(), 4);
    // The current series keeps the objective of the configuration the search stands on. At
    // iteration 4 that is still -68829 from configuration 3, while the evaluated series takes the
    // rejected one as well.
    EXPECT_EQ(specialties().Chart->current()->at(3), QPointF(4, -68829));
    const QString shots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(specialties().grab().save(shots + "/sim_spec_after_run.png"));
    }

    // The run ended: the window closed, the control panel came back, the buttons are usable.
    EXPECT_FALSE(specialties().isVisible());
    EXPECT_FALSE(form().runState().specialtiesOpen);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_FALSE(specialties().runInProgress());
    EXPECT_TRUE(specialties().SimAnnealButton->isEnabled());
    // The interval field of the main window still holds the duration the run used.
    EXPECT_EQ(form().fieldText(RunField::Interval), "200000");
    EXPECT_FALSE(form().runState().initialised);
}

TEST_F(SimSpecTest, AStopDuringTheFirstSimulationLeavesALogAndNoDataFile) {
    openSpecialties();
    specialties().IterEdit->setText("4");
    // The click arrives from inside the simulation, as it would from a user while the engine
    // works. The run can react only after _Corvex_Sim has returned.
    fake->script("_Corvex_Sim", 1, {{}, [this] { specialties().EndButton->click(); }, {}});

    specialties().SimAnnealButton->click();

    // The wafer count is still read after the stop, but the engine is not reset. Nothing is
    // counted as done, so the log shows 0 iterations and 0 total time although the clock went on
    // by a minute.
    EXPECT_EQ(engineCalls(), firstConfiguration(false));
    EXPECT_FALSE(QFile::exists(output("fabdll_opt.data")));
    EXPECT_EQ(log("13:15:15"), logText("0", "0", "1000000"));
    // Not reset: the simulated model stays loaded to be looked at.
    EXPECT_TRUE(form().runState().initialised);
    EXPECT_TRUE(panel().isVisible());
    EXPECT_FALSE(specialties().isVisible());
}

TEST_F(SimSpecTest, AStopDuringAPassEndsAfterItsDisplaysWithoutReset) {
    openSpecialties();
    specialties().IterEdit->setText("4");
    // Two settings at once: the temperature stays at 1000000, and with simulated annealing only
    // the usage rules for adding and deleting machines are off. Both add a line at the end of the
    // log.
    specialties().AnConstCheckBox->setChecked(true);
    specialties().SA_CheckBox->setChecked(true);
    fake->script("_Corvex_GetOutWafCount", 1, {{}, {}, 500});
    fake->script("_Corvex_GetOutWafCount", 2, {{}, {}, 200});
    fake->script("_Corvex_Sim", 2, {{}, [this] { specialties().EndButton->click(); }, {}});
    // (2 2 1) costs 380518: worse by 71689, p = exp(-0.071689) at the constant temperature.
    useDraws({0}, {0.9});

    specialties().SimAnnealButton->click();

    // The stopped pass has neither usage readings nor a reset after its wafer count, but its row
    // is written and its figures are shown.
    EXPECT_EQ(engineCalls(), joined({firstConfiguration(), pass({2, 2, 1}, false, false, false)}));
    EXPECT_EQ(slurp(output("fabdll_opt.data")),
              kDataHeading + kFirstRow +
                  "    2   -180518     200      50     200       2   2   2   1\r\n");
    // Two iterations but one minute: the clock stands two minutes after its start, and the total
    // time leaves out the pass that was stopped.
    EXPECT_EQ(log("13:16:15"), logText("2", "00:01:00", "1000000",
                                       "Simulated annealing only.\r\n"
                                       "Constant annealing tmeperature.\r\n"));
    EXPECT_EQ(specialties().AnnealEdit->toolTip(), "Enter Constant");
    EXPECT_EQ(specialties().ExpEdit->text(), "9.31E-1");
    EXPECT_TRUE(isGreen(specialties().RandEdit));
    EXPECT_TRUE(isRed(specialties().AddEdit));
    EXPECT_TRUE(form().runState().initialised);
}

// One engine call that goes wrong: which entry, which call of it after openSpecialties, what it
// returns, and how the message to the user begins.
struct EngineFailure {
    const char* name;
    const char* entry;
    int call;
    int32_t result;
    const char* message;
};

// Found by GoogleTest through the argument type; it makes a failure show the case's name instead
// of the bytes of the struct.
void PrintTo(const EngineFailure& c, std::ostream* os) {
    *os << c.name;
}

// Adds the parameter to the fixture, so each case gets a fresh main window, folder and fake
// engine.
class EngineFailureTest : public SimSpecTest,
                          public ::testing::WithParamInterface<EngineFailure> {};

// Both failures hit configuration 2. The first configuration must therefore be complete in the
// data file and the log, and nothing of the second may appear there.
TEST_P(EngineFailureTest, EndsTheRunWithAMessageAndNoFurtherCalls) {
    const EngineFailure& c = GetParam();
    openSpecialties();
    specialties().IterEdit->setText("4");
    // One bit for the step to configuration 2 and no units: the run has to end before it would
    // decide on acceptance, and a draw for that would fail the test.
    useDraws({1}, {});
    fake->script("_Corvex_GetOutWafCount", 1, {{}, {}, 500});
    fake->script(c.entry, c.call, {{}, {}, c.result});

    specialties().SimAnnealButton->click();

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(c.message)) << dialogs.shown[0].text.toStdString();
    // The main window reset the engine; nothing after the failure reaches it.
    EXPECT_EQ(engineCalls().back().first, "_Corvex_UndoInit");
    EXPECT_FALSE(form().engine().loaded());
    // Turned into std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(slurp(output("fabdll_opt.data")).toStdString(),
              (kDataHeading + kFirstRow).toStdString());
    EXPECT_TRUE(slurp(output("fabdll_opt.log")).contains("Iterations done:     1\r\n"));
    EXPECT_FALSE(specialties().isVisible());
    EXPECT_TRUE(specialties().SimAnnealButton->isEnabled());
}

// _Corvex_Init call 1 belongs to configuration 2, because the first configuration uses the engine
// already initialised. _Corvex_Sim is called for both, so there it is call 2.
INSTANTIATE_TEST_SUITE_P(
    Optimiser, EngineFailureTest,
    ::testing::Values(EngineFailure{"InitializeRefused", "_Corvex_Init", 1, 1,
                                    "The simulator could not be initialised for configuration 2."},
                      EngineFailure{"SimulateFailed", "_Corvex_Sim", 2, -1,
                                    "The simulation of configuration 2 failed."}),
    [](const auto& test) { return std::string(test.param.name); });

// The interval typed into the main window during the run does not convert: that Simulate
// shows its box and does not run, and the run ends there instead of counting 0 wafers.
TEST_F(SimSpecTest, ASimulateThatDidNotRunEndsTheRunNamingTheConfiguration) {
    openSpecialties();
    specialties().IterEdit->setText("4");
    useDraws({1}, {});
    fake->script("_Corvex_GetOutWafCount", 1, {{}, {}, 500});
    // Changes the interval in the only gap that matters: after configuration 2 was initialised and
    // before its simulation reads the field.
    fake->script("_Corvex_Init", 1, {{}, [this] { form().Edit2->setText("12x"); }, {}});

    specialties().SimAnnealButton->click();

    ASSERT_FALSE(dialogs.shown.empty());
    // Looks at the last box, because the main window's own box about the interval comes before the
    // optimiser's message.
    EXPECT_TRUE(
        dialogs.shown.back().text.startsWith("The simulation of configuration 2 did not run."))
        << dialogs.shown.back().text.toStdString();
    // The single reading is that of configuration 1. A second would mean that wafers were counted
    // for a simulation that did not run.
    EXPECT_EQ(callsOf("_Corvex_GetOutWafCount").size(), 1u);
    EXPECT_EQ(slurp(output("fabdll_opt.data")), kDataHeading + kFirstRow);
    EXPECT_TRUE(slurp(output("fabdll_opt.log")).contains("Iterations done:     1\r\n"));
    EXPECT_FALSE(specialties().isVisible());
}

// The run's end stops where the log fails: the window stays open with the run's figures.
TEST_F(SimSpecTest, ALogThatCannotBeWrittenKeepsTheWindowOpen) {
    openSpecialties();
    specialties().IterEdit->setText("1");
    fake->script("_Corvex_GetOutWafCount", 1, {{}, {}, 500});
    // A directory with the log's name makes opening the file for writing fail, without depending
    // on file permissions.
    ASSERT_TRUE(QDir().mkpath(output("fabdll_opt.log")));

    specialties().SimAnnealButton->click();

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith("Cannot write file"))
        << dialogs.shown[0].text.toStdString();
    // The failed log write keeps the window from closing, but the run itself is over: the buttons
    // work and the objective of the one configuration can still be read.
    EXPECT_TRUE(specialties().isVisible());
    EXPECT_EQ(specialties().ObjEdit->text(), "-108829");
    EXPECT_EQ(specialties().EndButton->text(), "Close");
    EXPECT_FALSE(specialties().optimiserRunning());
    EXPECT_TRUE(specialties().SimAnnealButton->isEnabled());
}

TEST_F(SimSpecTest, TheChartStartsEmptyWhenTheWindowOpensAgain) {
    openSpecialties();
    // A single iteration evaluates the start vector and needs no draws, so the empty script from
    // SetUp is enough.
    specialties().IterEdit->setText("1");
    fake->script("_Corvex_GetOutWafCount", 1, {{}, {}, 500});
    specialties().SimAnnealButton->click();
    ASSERT_EQ(specialties().Chart->evaluated()->count(), 1);
    ASSERT_FALSE(specialties().isVisible());

    // Showing the window clears both series; closing it does not, as the count of 1 on the closed
    // window above proves.
    specialties().show();
    EXPECT_EQ(specialties().Chart->evaluated()->count(), 0);
    EXPECT_EQ(specialties().Chart->current()->count(), 0);
}

// Needs no main window, so it is a plain TEST on a chart of its own. The objectives are large and
// close together, where an axis fitted tightly to the data would put points on its ends.
TEST(OptimiserChart, PointsStayClearOfTheAxisEndsInTheWindowsFace) {
    OptimiserChart chart;
    chart.reset(4);
    const std::vector<std::pair<int32_t, int32_t>> points{
        {1, 2900000}, {2, 2950000}, {3, 3000000}, {4, 2990000}};
    for (const auto& [iteration, objective] : points)
        chart.addEvaluation(iteration, objective, 2900000);
    chart.flush();
    const auto axes = chart.evaluated()->attachedAxes();
    const auto* axis = qobject_cast<const QValueAxis*>(
        *std::ranges::find_if(axes, [](auto* a) { return a->orientation() == Qt::Vertical; }));
    ASSERT_NE(axis, nullptr);
    // A twentieth of the axis must stay free at both ends, leaving nine tenths for the points.
    // They span 100000, so the axis has to span at least 100000 / 0.9, about 111111.
    const double clear = (axis->max() - axis->min()) / 20;
    for (const auto& [iteration, objective] : points) {
        EXPECT_GE(objective, axis->min() + clear) << iteration;
        EXPECT_LE(objective, axis->max() - clear) << iteration;
    }
    const auto* iterations = qobject_cast<const QValueAxis*>(
        *std::ranges::find_if(axes, [](auto* a) { return a->orientation() == Qt::Horizontal; }));
    ASSERT_NE(iterations, nullptr);
    // The last iteration is 4, so an axis that ended at 4 would draw its point on the edge.
    EXPECT_GT(iterations->max(), 4);
    EXPECT_EQ(axis->labelsFont().pointSize(), 8);
    EXPECT_EQ(chart.chart()->legend()->font().pointSize(), 8);
}

// A change that makes the input unusable, applied to the window's fields or to the files in the IN
// folder, and a part of the message it must cause.
struct RefusedInput {
    const char* name;
    std::function<void(TSimSpec&, const QDir& in)> change;
    const char* message;
};

// Like writeInput, but free of the fixture: the case table is built outside a test and its lambdas
// know just the folder they are given.
void writeFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

void PrintTo(const RefusedInput& c, std::ostream* os) {
    *os << c.name;
}

class RefusedInputTest : public SimSpecTest, public ::testing::WithParamInterface<RefusedInput> {};

// The change is made after the window was opened, so the case holds only if fields and files are
// read when Start is clicked.
TEST_P(RefusedInputTest, IsRefusedBeforeAnySimulation) {
    openSpecialties();
    GetParam().change(specialties(), QDir(QDir(folder.path()).filePath("IN")));

    specialties().SimAnnealButton->click();

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains(GetParam().message))
        << dialogs.shown[0].text.toStdString();
    // No call at all: the checks come before the engine is touched, and before either output file
    // is created. The window stays open with Start enabled, so the user can correct the input.
    EXPECT_TRUE(fake->calls().empty());
    EXPECT_FALSE(QFile::exists(output("fabdll_opt.data")));
    EXPECT_FALSE(QFile::exists(output("fabdll_opt.log")));
    EXPECT_TRUE(specialties().isVisible());
    EXPECT_TRUE(specialties().SimAnnealButton->isEnabled());
}

// Covers three kinds of refusal: numbers out of range, texts that are no numbers (the second one
// is a 4 followed by the letter O), and files that are missing or do not fit. The texts expected
// are parts of the messages, not whole ones.
INSTANTIATE_TEST_SUITE_P(
    Optimiser, RefusedInputTest,
    ::testing::Values(
        RefusedInput{"AnnealingConstantZero",
                     [](TSimSpec& w, const QDir&) { w.AnnealEdit->setText("0"); },
                     "annealing constant is 0"},
        RefusedInput{"NegativeAnnealingConstant",
                     [](TSimSpec& w, const QDir&) { w.AnnealEdit->setText("-5"); },
                     "annealing constant is -5"},
        RefusedInput{"DepreciationZero",
                     [](TSimSpec& w, const QDir&) { w.DeprecEdit->setText("0"); },
                     "depreciation is 0"},
        RefusedInput{"IterationsNoNumber",
                     [](TSimSpec& w, const QDir&) { w.IterEdit->setText("x"); },
                     "'x' is not a valid integer value"},
        RefusedInput{"PercentageNoNumber",
                     [](TSimSpec& w, const QDir&) { w.MidPercEdit->setText("4O"); },
                     "'4O' is not a valid integer value"},
        RefusedInput{"NoLimitsFile",
                     [](TSimSpec&, const QDir& in) { QFile::remove(in.filePath("mach_dat.opti")); },
                     "Cannot open file"},
        RefusedInput{"TooFewToolsetLines",
                     [](TSimSpec&, const QDir& in) {
                         // The file announces 4 toolsets but has one toolset line.
                         writeFile(in.filePath("mach_dat.opti"),
                                   "h\r\n4\r\nh\r\na\t1\t1\t1\t1\t\r\n");
                     },
                     "announces 4 toolsets"},
        RefusedInput{"LineOver255Characters",
                     [](TSimSpec&, const QDir& in) {
                         // 256 characters is the first length over the limit of 255. The long line
                         // is the heading, so the limit holds for lines whose content is not used
                         // as well.
                         writeFile(in.filePath("mach_dat.mset"),
                                   "h\r\n1\r\n" + QByteArray(256, 'h') + "\r\na\t1\t\r\n");
                     },
                     "line 3: the line holds 256 characters"},
        RefusedInput{"PriceBeyond32Bits",
                     [](TSimSpec&, const QDir& in) {
                         // Both numbers fit 32 bits, but their product 3 * 1000000000 = 3000000000
                         // exceeds 2147483647. The check uses the maximum count, since the search
                         // may go up to it.
                         writeFile(in.filePath("mach_dat.opti"),
                                   "h\r\n1\r\nh\r\na\t1\t3\t1\t1000000000\t\r\n");
                     },
                     "Toolset 0: the maximum count 3 times the price 1000000000"}),
    [](const auto& test) { return std::string(test.param.name); });

// This input error differs from the refused ones: the run still counts as going on after its
// message. Close then behaves as it does during a run and merely asks for a stop.
TEST_F(SimSpecTest, AnAbortedRunLeavesTheCloseButtonOnlyAskingToStop) {
    openSpecialties();
    writeInput("mach_dat.opti", "h\r\n1\r\nh\r\na\t1\t3\t1\t1\r\n"); // field 5 without its tab
    specialties().SimAnnealButton->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains("field 5 is not followed by a tab"));
    EXPECT_TRUE(specialties().optimiserRunning());

    specialties().EndButton->click();
    EXPECT_TRUE(specialties().isVisible());
    EXPECT_TRUE(specialties().stopRequested());
    EXPECT_EQ(specialties().EndButton->text(), "Closed");
    EXPECT_EQ(specialties().EndButton->palette().color(QPalette::ButtonText), QColor(255, 0, 0));

    // The window's own close box still closes it, and showing it again makes Close usable.
    specialties().close();
    // With no run left to answer the request, the window's own close is the way out. Showing the
    // window again clears the running state and gives the button back its text and colour.
    EXPECT_FALSE(specialties().isVisible());
    EXPECT_FALSE(form().runState().specialtiesOpen);
    specialties().show();
    EXPECT_FALSE(specialties().optimiserRunning());
    EXPECT_EQ(specialties().EndButton->text(), "Close");
    EXPECT_EQ(specialties().EndButton->palette().color(QPalette::ButtonText), QColor(Qt::black));
    specialties().EndButton->click();
    EXPECT_FALSE(specialties().isVisible());
}

TEST_F(SimSpecTest, StartAndSimBoContNeedAnInitialisedEngine) {
    // Enabled by hand, because click() does nothing on a disabled button and no engine has been
    // initialised in this test.
    form().SimSpecButton->setEnabled(true);
    form().SimSpecButton->click();
    ASSERT_TRUE(specialties().isVisible());
    for (QPushButton* button : {specialties().SimAnnealButton, specialties().BoContButton}) {
        // Cleared for each button, so the count of one box below applies to this click alone.
        dialogs.shown.clear();
        button->click();
        ASSERT_EQ(dialogs.shown.size(), 1u) << button->text().toStdString();
        EXPECT_TRUE(dialogs.shown[0].text.contains("No simulator is initialised"));
    }
    EXPECT_TRUE(fake->calls().empty());
    EXPECT_FALSE(specialties().optimiserRunning());
    EXPECT_FALSE(form().runState().bottleneckRun);
    EXPECT_FALSE(QFile::exists(output("fabdll_opt.log")));
}

TEST_F(SimSpecTest, ARandomDrawOutsideZeroAndOneIsConfirmedAndKeepsTheCount) {
    openSpecialties();
    specialties().IterEdit->setText("2");
    // 5 is neither a step up nor a step down. The message offers Yes and No, and the run goes on
    // with a's count as it was.
    useDraws({5}, {0.0});
    specialties().SimAnnealButton->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, platform::DialogKind::Confirmation);
    EXPECT_EQ(dialogs.shown[0].text, "Random generator error, r = 5");
    EXPECT_EQ(
        dialogs.shown[0].buttons,
        (QList<platform::DialogButton>{platform::DialogButton::Yes, platform::DialogButton::No}));
    // a stays at 3; c at its maximum steps down.
    EXPECT_TRUE(slurp(output("fabdll_opt.data")).endsWith("   3   2   1\r\n"));
}

TEST_F(SimSpecTest, ShowingTheWindowResetsItsDisplaysButNotTheTemperature) {
    openSpecialties();
    specialties().IterEdit->setText("2");
    useDraws({1}, {0.0});
    specialties().SimAnnealButton->click();
    ASSERT_FALSE(specialties().isVisible());
    // Two configurations leave the temperature at its starting value, so another number is typed
    // in next. Without that, a field that was kept could not be told from one that was reset.
    EXPECT_EQ(specialties().AnnealEdit->text(), "1000000");
    specialties().AnnealEdit->setText("271000");

    specialties().show();
    // These outputs are set to "0" on showing, the times included, although a new window has
    // 000:00:00 in them.
    for (const QLineEdit* field :
         {specialties().ActIterEdit, specialties().WafOutEdit, specialties().ObjEdit,
          specialties().IterTimeEdit, specialties().TotalTimeEdit, specialties().WipEdit,
          specialties().StdWipEdit, specialties().ExpEdit})
        EXPECT_EQ(field->text(), "0") << field->objectName().toStdString();
    for (const QLineEdit* indicator :
         {specialties().Delete025Edit, specialties().Delete40Edit, specialties().AddEdit,
          specialties().BetterEdit, specialties().RandEdit})
        EXPECT_TRUE(isRed(indicator)) << indicator->objectName().toStdString();
    EXPECT_EQ(specialties().AnnealEdit->text(), "271000");
    EXPECT_EQ(specialties().AnnealEdit->toolTip(), "Cooled constant");
}

TEST_F(SimSpecTest, TheCloseBoxDuringARunAsksItToStop) {
    openSpecialties();
    specialties().IterEdit->setText("3");
    // More draws than the one pass expected here needs. A run that wrongly went on would then show
    // up in the number of simulations and not as a lack of draws.
    useDraws({1, 1}, {0.0, 0.0});
    // close() during the run is taken as a request to stop. The pass is finished first, and then
    // the run's end closes the window.
    fake->script("_Corvex_Sim", 2, {{}, [this] { specialties().close(); }, {}});
    specialties().SimAnnealButton->click();
    // The pass whose simulation saw the close ends the run; no third configuration.
    EXPECT_EQ(callsOf("_Corvex_Sim").size(), 2u);
    EXPECT_FALSE(specialties().isVisible());
    EXPECT_FALSE(form().runState().specialtiesOpen);
}

TEST_F(SimSpecTest, ControlsHaveTheirTextsAndTheLabelsFit) {
    // The texts of a window that has not been shown yet. They have to be checked before the show()
    // further down, which sets several of them to "0".
    struct Field {
        const QLineEdit* edit;
        const char* label;
        const char* text;
    } fields[] = {
        {specialties().IterEdit, "No. of iterations", "500"},
        {specialties().WafCostEdit, "Rev.per wafer", "1000"},
        {specialties().DeprecEdit, "Depreciation", "2628000"},
        {specialties().AnnealEdit, "Temperature", "1000000"},
        {specialties().MinPercEdit, "Min %", "25"},
        {specialties().MidPercEdit, "Mid %", "40"},
        {specialties().MaxPercEdit, "Max %", "65"},
        {specialties().ActIterEdit, "Iterations done", "0"},
        {specialties().ObjEdit, "Objective", "0"},
        {specialties().WafOutEdit, "Wafers out", "0"},
        {specialties().ExpEdit, "Exp Dev", "0"},
        {specialties().IterTimeEdit, "Iteration time", "000:00:00"},
        {specialties().TotalTimeEdit, "Total time", "000:00:00"},
        {specialties().WipEdit, "Mean WIP StdDev", ""},
        {specialties().BetterEdit, "Better", ""},
        {specialties().RandEdit, "Random", ""},
        {specialties().Delete025Edit, "Del", ""},
        {specialties().AddEdit, "Add", ""},
        {specialties().Delete40Edit, "Del", ""},
    };
    for (const Field& f : fields) {
        EXPECT_EQ(f.edit->accessibleName(), f.label) << f.label;
        EXPECT_EQ(f.edit->text(), f.text) << f.label;
    }
    EXPECT_EQ(specialties().windowTitle(), "Corvex Simulation Specialties");
    EXPECT_EQ(specialties().AnnealEdit->toolTip(), "Enter Constant");
    EXPECT_EQ(specialties().SA_CheckBox->text(), "SA only");
    EXPECT_EQ(specialties().SA_CheckBox->toolTip(), "Only simulated annealing");
    EXPECT_EQ(specialties().AnConstCheckBox->text(), "Con");
    EXPECT_FALSE(specialties().AnConstCheckBox->isChecked());
    EXPECT_FALSE(specialties().SA_CheckBox->isChecked());
    EXPECT_EQ(specialties().SimAnnealButton->text(), "Start");
    EXPECT_EQ(specialties().BoContButton->text(), "Sim BoCont");
    EXPECT_EQ(specialties().EndButton->text(), "Close");
    EXPECT_EQ(specialties().Label17->objectName(), "Label17");
    for (const QLineEdit* output :
         {specialties().ActIterEdit, specialties().ObjEdit, specialties().ExpEdit})
        EXPECT_TRUE(output->isReadOnly());

    // The results take no Tab stop; the settings and buttons are reached in the designed order.
    for (const QLineEdit* edit : specialties().findChildren<QLineEdit*>())
        EXPECT_EQ(edit->focusPolicy() == Qt::NoFocus, edit->isReadOnly())
            << edit->objectName().toStdString();
    QStringList order;
    QWidget* first = specialties().BoContButton;
    // The focus chain is a ring, so the walk ends by count. With fewer controls than 13 it would
    // come round and list names twice; when a control is added or removed, the count and the list
    // must change together. Widgets without an object name are skipped.
    for (QWidget* w = first; order.size() < 13; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && !w->objectName().isEmpty() &&
            w->window() == &specialties())
            order << w->objectName();
    EXPECT_EQ(order,
              QStringList({"BoContButton", "EndButton", "SimAnnealButton", "IterEdit",
                           "WafCostEdit", "DeprecEdit", "AnnealEdit", "AnConstCheckBox",
                           "SA_CheckBox", "MinPercEdit", "MidPercEdit", "MaxPercEdit", "Chart"}));

    specialties().show();
    // Room for the longest texts the labels get: the rule labels take the percentages.
    specialties().Label17->setText("Del 100");
    specialties().Label18->setText("Add 100");
    // Lets the pending layout work finish; the geometries below would otherwise be those from
    // before the texts changed.
    QApplication::processEvents();
    expectEveryControlWhole(specialties());
    EXPECT_FALSE(specialties().AnnealGroup->geometry().intersects(specialties().Chart->geometry()));
    EXPECT_TRUE(specialties().rect().contains(specialties().Chart->geometry()));
    // Lower than designed, so that with a frame it fits on an 800-pixel screen; it grows.
    EXPECT_GE(specialties().width(), 481);
    // 60 pixels of the 800 are kept for the window frame and what else takes height on the screen.
    EXPECT_LE(specialties().height(), 800 - 60);
    EXPECT_LT(specialties().height(), 572);
    EXPECT_GE(specialties().Chart->height(), 140);
    const QString shots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
    if (!shots.isEmpty()) {
        EXPECT_TRUE(specialties().grab().save(shots + "/sim_spec.png"));
    }
    const int chartHeight = specialties().Chart->height();
    specialties().resize(specialties().width() + 100, specialties().height() + 100);
    QApplication::processEvents();
    // The whole extra height goes to the chart. The controls around it must keep theirs.
    EXPECT_EQ(specialties().Chart->height(), chartHeight + 100);
    expectEveryControlWhole(specialties());
    specialties().close();

    // At a quarter larger font, as on a screen set to 125 %, nothing is cut either.
    const QFont before = QApplication::font();
    // The application font is shared by the tests in this process, so it has to be put back at the
    // end. Between here and there the checks are EXPECTs: a failed ASSERT in this body would
    // return with the larger font still set.
    QFont larger = before;
    larger.setPointSizeF(before.pointSizeF() * 1.25);
    QApplication::setFont(larger);
    // A new window, so that it is built under the larger font from the start.
    TSimSpec bigger;
    bigger.show();
    expectEveryControlWhole(bigger);
    EXPECT_LE(bigger.height(), 800 - 60);
    if (!shots.isEmpty()) {
        EXPECT_TRUE(bigger.grab().save(shots + "/sim_spec_125.png"));
    }
    QApplication::setFont(before);
}

// The program's one help window, also when F1 is pressed in another window after this one.
TEST_F(SimSpecTest, F1OpensTheHelpAtTheWindowsTopic) {
    // Counts only visible top-level windows with the help window's name, which lets the test see a
    // second help window being opened.
    const auto helpWindows = [] {
        QList<QWidget*> found;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "HelpWindow" && widget->isVisible())
                found << widget;
        return found;
    };
    specialties().show();
    specialties().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&specialties()));
    // Pressed in an input field, to show that the topic comes from the window and not from the
    // control that has the focus.
    QTest::keyClick(specialties().IterEdit, Qt::Key_F1);
    if (!dialogs.shown.empty()) { // the help file is not beside the test program
        EXPECT_TRUE(dialogs.shown[0].text.contains("CORVEXSTART.html"));
        return;
    }
    ASSERT_EQ(helpWindows().size(), 1);
    const auto* browser = helpWindows().front()->findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source().fragment(), "context-14");

    panel().show();
    panel().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel()));
    QTest::keyClick(&panel(), Qt::Key_F1);
    // Still one window: the second F1 reuses the first. That is also why the browser pointer
    // fetched above may be read again below.
    EXPECT_EQ(helpWindows().size(), 1);
    // The panel's help file is the one in the program folder, which a test's folder lacks.
    if (dialogs.shown.empty())
        EXPECT_EQ(browser->source().fragment(), "context-13");
    else
        EXPECT_TRUE(dialogs.shown[0].text.contains("CORVEXSTART.html"));
}

// --- Bottleneck-control run ----------------------------------------------------------------

class BottleneckRunTest : public SimSpecTest {
protected:
    // Sets an interval of 50000 minutes per step, toolset 4 as the one watched, and a maximum
    // control count of 10. It must come before engine scripts, since openSpecialties clears the
    // fake.
    void prepare() {
        openSpecialties();
        form().Edit2->setText("50000");
        panel().Buf_in->setText("4");
        panel().Buffer_out->setText("10");
    }
};

TEST_F(BottleneckRunTest, ReleasesEveryStepBelowTheCountAndEverySecondAtIt) {
    prepare();
    // The buffer before steps 1 to 4: below, at, above, below the maximum control count.
    const int32_t buffer[] = {3, 10, 12, 9};
    for (int call = 1; call <= 4; ++call)
        fake->script("_Corvex_GetBufferSize", call, {{}, {}, buffer[call - 1]});
    // Collected inside the simulations, as the fields change from step to step. The flags start as
    // true and can only fall to false; the four entries expected in the lists prove that the
    // callback ran each time.
    QStringList elapsed, shown;
    bool disabled = true, flagged = true;
    for (int call = 1; call <= 4; ++call)
        fake->script("_Corvex_Sim", call,
                     {{},
                      [&, call] {
                          elapsed << form().ElTimeEdit->text();
                          shown << panel().Buffer_out->text();
                          for (QWidget* w : {static_cast<QWidget*>(form().SimSpecButton),
                                             static_cast<QWidget*>(form().SimuButton),
                                             static_cast<QWidget*>(form().LotStatusButton),
                                             static_cast<QWidget*>(form().FabStatusButton),
                                             static_cast<QWidget*>(form().ResetButton),
                                             static_cast<QWidget*>(specialties().SimAnnealButton),
                                             static_cast<QWidget*>(specialties().BoContButton)})
                              disabled = disabled && !w->isEnabled();
                          flagged = flagged && form().runState().bottleneckRun;
                      },
                      call == 4 ? std::optional<int32_t>(0) : std::nullopt});

    // The buffer is asked before each step and the answer decides whether the step's command holds
    // a lot: 3 and 9 are below 10 and release, 12 is above and does not, and 10 is at the count,
    // where this step has its turn.
    specialties().BoContButton->click();

    const std::string lot = "1 512 1 25 1000 0 0 0.0";
    std::vector<std::string> texts;
    for (const FakeCall& call : callsOf("_Corvex_Sim")) {
        EXPECT_EQ(call.ints, std::vector<int32_t>{50000});
        texts.push_back(call.texts.at(0));
    }
    EXPECT_EQ(texts, (std::vector<std::string>{lot, lot, "", lot}));
    std::vector<std::string> names;
    for (const FakeCall& call : fake->calls())
        names.push_back(call.name);
    // The order is the point here: the WIP change once at the start, a buffer reading right before
    // each simulation, and the final output and both statistics before the reset, which ends the
    // engine they come from.
    EXPECT_EQ(names,
              (std::vector<std::string>{
                  "_Corvex_ChangeWip", "_Corvex_GetBufferSize", "_Corvex_Sim",
                  "_Corvex_GetBufferSize", "_Corvex_Sim", "_Corvex_GetBufferSize", "_Corvex_Sim",
                  "_Corvex_GetBufferSize", "_Corvex_Sim", "_Corvex_GetFinalOutput",
                  "_Corvex_PrintLotStat", "_Corvex_PrintFabStat", "_Corvex_UndoInit"}));
    EXPECT_EQ(callsOf("_Corvex_ChangeWip")[0].ints, std::vector<int32_t>{100000});
    EXPECT_EQ(callsOf("_Corvex_GetBufferSize")[0].ints, std::vector<int32_t>{4});
    EXPECT_EQ(elapsed, (QStringList{"50000", "100000", "150000", "200000"}));
    // The field that holds the maximum count shows the buffer during the run, so the count has to
    // be kept from the start. Step 2 proves it: compared with the 3 shown before it, a buffer of
    // 10 would be above the count and release nothing.
    EXPECT_EQ(shown, (QStringList{"3", "10", "12", "9"}));
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(flagged);

    // The count entered by the user is back in the field after the run.
    EXPECT_EQ(panel().Buffer_out->text(), "10");
    EXPECT_FALSE(form().runState().bottleneckRun);
    EXPECT_FALSE(form().runState().initialised);
    EXPECT_FALSE(specialties().isVisible());
    EXPECT_FALSE(form().runState().specialtiesOpen);
    EXPECT_TRUE(specialties().BoContButton->isEnabled());
    EXPECT_TRUE(dialogs.shown.empty());
}

// A total time for steps of 50000 minutes, and whether the run gets far enough for the final
// output.
struct FinalOutputCase {
    const char* name;
    const char* total;
    bool finalOutput;
};

void PrintTo(const FinalOutputCase& c, std::ostream* os) {
    *os << c.name;
}

class BottleneckFinalOutputTest : public BottleneckRunTest,
                                  public ::testing::WithParamInterface<FinalOutputCase> {};

// The fake engine answers every step with the minutes asked for.
TEST_P(BottleneckFinalOutputTest, OnlyWhenTheRunReachedItsTotalTime) {
    prepare();
    form().TotSimTimeEdit->setText(GetParam().total);
    specialties().BoContButton->click();
    EXPECT_EQ(callsOf("_Corvex_GetFinalOutput").size(), GetParam().finalOutput ? 1u : 0u);
    EXPECT_EQ(callsOf("_Corvex_PrintLotStat").size(), 1u);
    EXPECT_EQ(callsOf("_Corvex_PrintFabStat").size(), 1u);
    EXPECT_FALSE(form().FinalButton->isEnabled());
}

// 100000 is two steps exactly. With 120000 the two steps that fit stop at 100000, 20000 short, and
// with 40000 not even one step fits.
INSTANTIATE_TEST_SUITE_P(Bottleneck, BottleneckFinalOutputTest,
                         ::testing::Values(FinalOutputCase{"StepsMakeTheTotalTime", "100000", true},
                                           FinalOutputCase{"StepsStopShortOfTheTotalTime", "120000",
                                                           false},
                                           FinalOutputCase{"NoStep", "40000", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// An entry in the main window or the control panel that a bottleneck run cannot use, with a part
// of the message it must cause.
struct RefusedField {
    const char* name;
    std::function<void(TForm1&, TInt_control&)> change;
    const char* message;
};

void PrintTo(const RefusedField& c, std::ostream* os) {
    *os << c.name;
}

class BottleneckFieldTest : public BottleneckRunTest,
                            public ::testing::WithParamInterface<RefusedField> {};

// The run reads its fields before it marks itself as running and before its first engine call. A
// refusal therefore leaves the engine initialised and the window open, ready for another try.
TEST_P(BottleneckFieldTest, IsCheckedBeforeTheEngineIsTouched) {
    prepare();
    GetParam().change(form(), panel());
    specialties().BoContButton->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(dialogs.shown[0].text.contains(GetParam().message))
        << dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(fake->calls().empty());
    EXPECT_FALSE(form().runState().bottleneckRun);
    EXPECT_TRUE(specialties().isVisible());
    EXPECT_TRUE(form().runState().initialised);
}

// An empty maximum count is refused like a text and is not taken as 0. An interval of 0 could
// never add up to the total time. The 90 digits alone are under 100 characters; together with the
// command's other fields they exceed it.
INSTANTIATE_TEST_SUITE_P(
    Bottleneck, BottleneckFieldTest,
    ::testing::Values(
        RefusedField{"Toolset", [](TForm1&, TInt_control& p) { p.Buf_in->setText("four"); },
                     "'four' is not a valid integer value"},
        RefusedField{"MaximumControlCount", [](TForm1&, TInt_control& p) { p.Buffer_out->clear(); },
                     "'' is not a valid integer value"},
        RefusedField{"IntervalZero", [](TForm1& f, TInt_control&) { f.Edit2->setText("0"); },
                     "interval is 0 minutes"},
        RefusedField{"LotCommandOver100Characters",
                     [](TForm1&, TInt_control& p) { p.Edit8->setText(QString(90, '1')); },
                     "longer than 100 characters"}),
    [](const auto& test) { return std::string(test.param.name); });

} // namespace
