// The load-data window inside the program, against the fake engine and the dialog recorder.
#include "main_window_fixture.h"
#include "whole_controls.h"
#include "written_file.h"

#include "InitData/load_data.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <map>

namespace {

using platform::DialogButton;
using platform::DialogKind;

// Runs the window inside the started program, with the fake engine in place of a real one. Tests
// type into the window's fields, click its buttons, then look at the calls the fake recorded and
// the dialogs the recorder caught.
class LoadDataTest : public MainWindowTest {
protected:
    // Starting and initializing make engine calls of their own. Clearing afterwards lets the tests
    // count from zero and number their scripts from 1.
    void SetUp() override {
        start();
        initialize();
        fake->clear();
        dialogs.shown.clear();
    }
    // The default locale belongs to the whole process, so a test that set German must not leave it
    // to the next one.
    void TearDown() override {
        QLocale::setDefault(QLocale::c());
        MainWindowTest::TearDown();
    }
    TLoadData& window() { return *windows->LoadData; }
    // The engine's answers to the LoadLot calls, in order.
    void loadLotResults(const std::vector<int32_t>& results) {
        // Script numbers are 1-based, hence i + 1. Calls beyond the list get the result set with
        // setResult, or 0, which the window takes as a refusal.
        for (std::size_t i = 0; i < results.size(); ++i) {
            FakeScript script;
            script.result = results[i];
            fake->script("_Corvex_LoadLot", static_cast<int>(i + 1), script);
        }
    }
    QString writeFile(const QString& name, const QByteArray& content) {
        return writtenFile(folder.filePath(name), content);
    }
    // One row for each call, holding its ten integers in the engine's argument order, which
    // differs from the order of the fields on screen.
    std::vector<std::vector<int32_t>> loadLotArguments() const {
        std::vector<std::vector<int32_t>> result;
        for (const FakeCall& call : callsOf("_Corvex_LoadLot"))
            result.push_back(call.ints);
        return result;
    }
};

TEST_F(LoadDataTest, ControlsCaptionsDefaultsAndHints) {
    TLoadData& w = window();
    EXPECT_EQ(w.windowTitle(), "Corvex Load Data");
    EXPECT_EQ(w.objectName(), "LoadData");
    const struct {
        const char* name;
        QString text;
        QString hint;
        QString accessibleName;
    } cases[] = {
        {"RunSheetGroup", "Load Run Sheet", "", "Load Run Sheet"},
        {"ProcEdit", "", "", "Process"},
        {"InitDataButton", "Load", "", "Load"},
        {"SaveOutBox", "Save lots to output", "Save lot(s) loaded to *.out file, if processed",
         "Save lots to output"},
        {"New_lot", "New lot", "", "New lot"},
        {"Edit3", "512", "", "Process"},
        {"Edit4", "1", "", "Product"},
        {"Edit8", "0", "", "Attribute"},
        {"Edit5", "25", "", "No. Wafers"},
        {"Edit6", "0", "", "Priority"},
        {"Edit7", "0", "To fill fab start lot with step no.:", "Step"},
        {"Edit2", "0.0", "", "Flow fact."},
        {"Edit1", "0", "", "Start time"},
        {"NewLotButton", "Enter", "Enter new lot with lefthand parameters", "Enter"},
        {"FabLogLabel", "Load lot status from file:", "", ""},
        {"FabLogButton", "Select", "", "Select"},
        {"CloseButton", "Close", "", "Close"},
    };
    // The text sits in a different property for each kind of control. Check boxes and push buttons
    // are both reached through QAbstractButton; a control of another kind would compare as empty
    // text.
    for (const auto& c : cases) {
        QWidget* widget = w.findChild<QWidget*>(c.name);
        ASSERT_NE(widget, nullptr) << c.name;
        QString text;
        if (auto* edit = qobject_cast<QLineEdit*>(widget))
            text = edit->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            text = button->text();
        else if (auto* label = qobject_cast<QLabel*>(widget))
            text = label->text();
        else if (auto* group = qobject_cast<QGroupBox*>(widget))
            text = group->title();
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_EQ(widget->toolTip(), c.hint) << c.name;
        // The entry with an empty name here, FabLogLabel, is left out of this check and not
        // required to have no name.
        if (!c.accessibleName.isEmpty()) {
            EXPECT_EQ(widget->accessibleName(), c.accessibleName) << c.name;
        }
    }
    EXPECT_FALSE(w.SaveOutBox->isChecked());
    // These defaults also decide which file the import offers first: the tests of the import
    // expect corvex_0.lstat in the output directory.
    EXPECT_EQ(w.OpenDialog1.defaultExt, "lstat");
    EXPECT_EQ(w.OpenDialog1.fileName, "corvex_0.lstat");
    EXPECT_EQ(w.OpenDialog1.filter, "*.lstat (*.lstat);;all files (*.*)");
}

// The lot row reads left to right from Edit3 to Edit1 with the Enter button at its end, each
// label above its field; the layouts give every control its room at the system's font and at a
// quarter larger, and the window grows with the user.
TEST_F(LoadDataTest, LotRowLayout) {
    TLoadData& w = window();
    w.show();
    const std::vector<QLineEdit*> row = {w.Edit3, w.Edit4, w.Edit8, w.Edit5,
                                         w.Edit6, w.Edit7, w.Edit2, w.Edit1};
    // Holds the right edge of the field before. Qt's right() is x + width - 1, so a greater x
    // means that the two do not overlap.
    int right = 0;
    for (QLineEdit* edit : row) {
        EXPECT_GT(edit->x(), right) << edit->objectName().toStdString();
        EXPECT_EQ(edit->y(), w.Edit3->y());
        right = edit->geometry().right();
        // Labels pair with fields by number, Edit3 with Label3. The buddy link is checked as well
        // as the name, since it is what ties a label's shortcut to its field.
        auto* label = qobject_cast<QLabel*>(
            w.findChild<QLabel*>(QString(edit->objectName()).replace("Edit", "Label")));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->buddy(), edit);
        EXPECT_LT(label->geometry().bottom(), edit->y());
    }
    EXPECT_GT(w.NewLotButton->x(), right);
    EXPECT_LT(w.New_lot->geometry().bottom(), w.Edit3->y());
    // Tab goes through the fields and buttons in the designed order.
    QStringList order;
    // The focus chain is a ring without an end, so the loop stops at 14 stops found. Controls that
    // Tab skips, and helpers without a name, are passed over.
    for (QWidget* f = w.ProcEdit; order.size() < 14; f = f->nextInFocusChain())
        if ((f->focusPolicy() & Qt::TabFocus) && !f->objectName().isEmpty())
            order << f->objectName();
    EXPECT_EQ(order, QStringList({"ProcEdit", "InitDataButton", "SaveOutBox", "Edit3", "Edit4",
                                  "Edit8", "Edit5", "Edit6", "Edit7", "Edit2", "Edit1",
                                  "NewLotButton", "FabLogButton", "CloseButton"}));

    // The designed size where the font leaves it room; the outcome of an entry takes its lines.
    EXPECT_GE(w.width(), 482);
    EXPECT_GE(w.height(), 279);
    // The outcome takes three lines, split by carriage returns, where the caption had one. The
    // events must be processed before measuring, so that the layout has made room for it.
    w.New_lot->setText("Lot no \r123\rloaded.");
    QApplication::processEvents();
    expectEveryControlWhole(w);
    // With BRINDALE_SCREENSHOT_DIR set, keeps a picture there to look at.
    const QString pictures = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
    if (!pictures.isEmpty()) {
        EXPECT_TRUE(w.grab().save(pictures + "/load_data.png"));
    }
    const int editWidth = w.Edit3->width();
    // The extra 150 pixels of width must reach the fields and not just widen the gaps, which the
    // width noted before shows.
    w.resize(w.width() + 150, w.height() + 60);
    QApplication::processEvents();
    EXPECT_GT(w.Edit3->width(), editWidth);
    expectEveryControlWhole(w);
    w.close();

    // The font is set for the whole application, so it is kept here and put back at the end for
    // the tests that follow.
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSizeF(before.pointSizeF() * 1.25);
    QApplication::setFont(larger);
    // A second window, built after the font changed, so its first layout is already made with the
    // larger letters. It needs nothing but the dialogs.
    TLoadData bigger(dialogs);
    bigger.show();
    expectEveryControlWhole(bigger);
    if (!pictures.isEmpty()) {
        EXPECT_TRUE(bigger.grab().save(pictures + "/load_data_125.png"));
    }
    QApplication::setFont(before);
}

TEST_F(LoadDataTest, F1OpensTheHelpAtTheWindowsTopic) {
    TLoadData& w = window();
    w.show();
    w.activateWindow();
    // The key press needs an active window; without the wait the test would depend on how fast the
    // desktop brings it up.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Pressed in a field and not on the window itself, so the topic has to be found from a child
    // control.
    QTest::keyClick(w.Edit5, Qt::Key_F1);
    const auto* browser = w.findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_TRUE(browser->window()->isVisible());
    // The fragment is the anchor in the help text that belongs to this window.
    EXPECT_EQ(browser->source().fragment(), "context-12");
    w.close();
}

// Each field is given a value other than its default first, so the test can tell what showing the
// window resets from what it leaves alone.
TEST_F(LoadDataTest, ShowingTheWindowResetsTheOutcomeAndTheProcess) {
    TLoadData& w = window();
    w.ProcEdit->setText("512");
    w.New_lot->setText("Lot no \r1\rloaded.");
    w.Edit3->setText("514");
    w.show();
    EXPECT_EQ(w.New_lot->text(), "New lot");
    EXPECT_EQ(w.ProcEdit->text(), "");
    EXPECT_EQ(w.Edit3->text(), "514"); // the lot row keeps what was typed
    w.CloseButton->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(LoadDataTest, LoadRunSheet) {
    TLoadData& w = window();
    w.ProcEdit->setText("513");
    w.InitDataButton->click();
    ASSERT_EQ(callsOf("_Corvex_LoadRunSheet").size(), 1u);
    EXPECT_EQ(callsOf("_Corvex_LoadRunSheet")[0].ints, std::vector<int32_t>{513});
    EXPECT_TRUE(dialogs.shown.empty());

    // Stays in force for the clicks that follow, until another result is set.
    fake->setResult("_Corvex_LoadRunSheet", -1);
    w.InitDataButton->click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Could not load run sheet!");
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].buttons, QList<DialogButton>{DialogButton::Cancel});

    // Only -1 is a failure.
    fake->setResult("_Corvex_LoadRunSheet", -2);
    w.InitDataButton->click();
    // Still the one dialog from the -1 before; the answer -2 added none.
    EXPECT_EQ(dialogs.shown.size(), 1u);

    // The process must be a whole number: even 1.0 is refused.
    for (const char* text : {"", "5x", "1.0"}) {
        w.ProcEdit->setText(text);
        w.InitDataButton->click();
        EXPECT_EQ(dialogs.texts().back(), "Check input data!") << text;
    }
    // The three calls are those answered with 0, -1 and -2. The three bad texts stopped in the
    // window and never reached the engine.
    EXPECT_EQ(callsOf("_Corvex_LoadRunSheet").size(), 3u);
}

// Nearly every field gets a value of its own, so two arguments swapped on the way to the engine
// would show.
TEST_F(LoadDataTest, EnterHandsTheRowToTheEngine) {
    TLoadData& w = window();
    w.Edit3->setText("513");
    w.Edit4->setText("2");
    w.Edit8->setText("7");
    w.Edit5->setText("24");
    w.Edit6->setText("-1");
    w.Edit7->setText("12");
    w.Edit2->setText("1.25");
    w.Edit1->setText("-300");
    w.SaveOutBox->setChecked(true);
    // One answer for each click below: two lots entered, then two refusals, one with 0 and one
    // with a negative number.
    loadLotResults({17, 18, 0, -3});
    w.NewLotButton->click();
    // process, product, attribute, wafers, priority, step, start, status file, flow x 10, save
    const std::vector<int32_t> expected = {513, 2, 7, 24, -1, 12, -300, 0, 12, 1};
    ASSERT_EQ(loadLotArguments().size(), 1u);
    // The flow factor 1.25 goes over as 12: ten times it is 12.5, and a half is rounded to the
    // even neighbour. The 0 before it is the status file, which a lot typed by hand does not have.
    EXPECT_EQ(loadLotArguments()[0], expected);
    EXPECT_EQ(w.New_lot->text(), "Lot no \r17\rloaded.");

    // The same row twice is two lots.
    w.SaveOutBox->setChecked(false);
    w.NewLotButton->click();
    ASSERT_EQ(loadLotArguments().size(), 2u);
    // The save flag is read from the box at each click, so clearing it changes the next lot.
    EXPECT_EQ(loadLotArguments()[1].back(), 0);
    EXPECT_EQ(w.New_lot->text(), "Lot no \r18\rloaded.");
    EXPECT_TRUE(dialogs.shown.empty());

    // A lot number below 1 is a refusal; the last outcome stays.
    for (int i = 0; i < 2; ++i)
        w.NewLotButton->click();
    EXPECT_EQ(dialogs.texts(), QStringList({"Could not enter lot!", "Could not enter lot!"}));
    EXPECT_EQ(dialogs.shown[0].buttons, QList<DialogButton>{DialogButton::Cancel});
    EXPECT_EQ(w.New_lot->text(), "Lot no \r18\rloaded.");
}

TEST_F(LoadDataTest, EnterRefusesAFieldThatDoesNotConvert) {
    TLoadData& w = window();
    for (QLineEdit* edit : {w.Edit3, w.Edit4, w.Edit8, w.Edit5, w.Edit6, w.Edit7, w.Edit1}) {
        // The last text is a proper number but beyond 2147483647, the largest a 32-bit integer
        // holds.
        for (const char* bad : {"", "x", "1.5", "99999999999"}) {
            // The good value goes back after each try, so one field at a time is wrong and the
            // refusal can be put down to it.
            const QString kept = edit->text();
            edit->setText(bad);
            dialogs.shown.clear();
            w.NewLotButton->click();
            EXPECT_EQ(dialogs.texts(), QStringList{"Check input data!"})
                << edit->objectName().toStdString() << " '" << bad << "'";
            edit->setText(kept);
        }
    }
    // The flow factor takes decimals, so its bad texts differ. 1,5 fails because the locale here
    // uses a point, and 1e10 because ten times it does not fit a 32-bit integer.
    for (const char* bad : {"", "x", "1,5", "1e10"}) {
        w.Edit2->setText(bad);
        dialogs.shown.clear();
        w.NewLotButton->click();
        EXPECT_EQ(dialogs.texts(), QStringList{"Check input data!"}) << bad;
    }
    // Checked once for all the tries above: none of them made a call.
    EXPECT_TRUE(loadLotArguments().empty());
}

// German accepts the comma and the point, English the point alone. The numbers also show the
// rounding of halves to even: 1.25 gives 12.5 and then 12, while 0.75 gives 7.5 and then 8.
TEST_F(LoadDataTest, FlowFactorFollowsTheSystemDecimalSeparator) {
    TLoadData& w = window();
    fake->setResult("_Corvex_LoadLot", 1);
    const struct {
        QLocale::Language language;
        const char* text;
        std::optional<int32_t> x10;
    } cases[] = {
        {QLocale::German, "1.25", 12},
        {QLocale::German, "1,25", 12},
        {QLocale::German, "0.75", 8},
        {QLocale::German, "2,5", 25},
        {QLocale::English, "2.5", 25},
        {QLocale::English, "0.75", 8},
        {QLocale::English, "1,25", std::nullopt},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.language));
        w.Edit2->setText(c.text);
        // Clearing drops the calls of the case before and the set result with them. The result is
        // set again at once, since the default of 0 would be a refusal and bring up a dialog.
        fake->clear();
        fake->setResult("_Corvex_LoadLot", 1);
        dialogs.shown.clear();
        w.NewLotButton->click();
        if (c.x10) {
            ASSERT_EQ(loadLotArguments().size(), 1u) << c.text;
            // Index 8 is the flow factor times ten.
            EXPECT_EQ(loadLotArguments()[0][8], *c.x10) << c.text;
        } else {
            EXPECT_TRUE(loadLotArguments().empty()) << c.text;
            EXPECT_EQ(dialogs.texts(), QStringList{"Check input data!"});
        }
    }
}

// A small lot-status file: finished lots, a lot marked with a capital R, a double TAB, a lot the
// engine refuses and a bad line in the middle.
const QByteArray kFixture = "Corvex5 lot status of fabdll at minute 30000\r\n"
                            " 4 \r\n"
                            "lots\t7\twip\t5\t\r\n"
                            "lot\tstart\tpriority\tprocess\tproduct\twafers\tattribute\tstep\r\n"
                            "\r\n"
                            "1\t-30000\t0\t512\t1\t25\t1\t82\tready\t3.0\t\r\n"
                            "2\t-900\t1\t513\t2\t24\t2\t12\twait\t1.25\t\r\n"
                            "3\t-800\t0\t514\t3\t25\t0\t40\tscrap\t2.5\t\r\n"
                            "4\t-700\t-1\t512\t1\t13\t3\t5\tReady\t0.75\t\r\n"
                            "5\t-600\t\t512\t1\t25\t0\t6\t7\tproc\t1.0\t\r\n"
                            "6\t-500\t0\t514\t3\t25\t0\t9\twait\t2.5\t\r\n"
                            "7\t-400\t0\t512\t1\tmany\t0\t6\twait\t1.0\t\r\n"
                            "8\t-300\t0\t512\t1\t25\t0\t6\twait\t1.0\t\r\n";

TEST_F(LoadDataTest, ImportEntersTheLotsOfTheFileUpToABadLine) {
    TLoadData& w = window();
    form().runState().outputDirectory = folder.filePath("OUT");
    dialogs.openFileAnswer = writeFile("fixture.lstat", kFixture);
    w.SaveOutBox->setChecked(true);
    // The third answer belongs to the third lot entered, number 5 in the file, as the skipped lots
    // make no call.
    loadLotResults({1, 2, 0, 4});
    w.FabLogButton->click();

    ASSERT_EQ(dialogs.openFileRequests.size(), 1u);
    // The suggestion joins the output directory set above with the dialog's default file name.
    EXPECT_EQ(dialogs.openFileRequests[0].second, folder.filePath("OUT/corvex_0.lstat"));
    // process, product, attribute, wafers, priority, step, start, status file, flow x 10, save
    const std::vector<std::vector<int32_t>> expected = {
        {513, 2, 2, 24, 1, 12, -900, 4, 12, 1},
        {512, 1, 3, 13, -1, 5, -700, 4, 8, 1},
        {1, 25, 6, 0, 512, 7, -600, 4, 10, 1}, // the double TAB shifts the fields
        {514, 3, 0, 25, 0, 9, -500, 4, 25, 1},
    };
    // Lot 5 has an empty priority, and the two TABs count as one separator, so each later value
    // moves up a place. 512 is read as priority, 1 as process, 25 as product, 0 as wafers, 6 as
    // attribute and 7 as step; proc and 1.0 then stand where they belong. The line still converts,
    // so it goes to the engine.
    EXPECT_EQ(loadLotArguments(), expected);
    // The third lot's refusal does not end the import; the bad line does, with its place.
    ASSERT_EQ(dialogs.shown.size(), 2u) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(dialogs.shown[0].text, "Could not enter lot!");
    EXPECT_EQ(dialogs.shown[0].buttons, QList<DialogButton>{DialogButton::Cancel});
    EXPECT_EQ(dialogs.shown[1].kind, DialogKind::Error);
    EXPECT_EQ(dialogs.shown[1].text, "Line 12 of " + dialogs.openFileAnswer +
                                         ", field 6: 'many' is not a valid integer value.");
    // The last lot entered stays in the row.
    EXPECT_EQ(w.New_lot->text(), "Lot(s) no. 1 to 4 loaded.");
    // These are lot 6's values. The fields before the bad one in lot 7's line, 512 and 1, would
    // have converted, but they must not show up in the row.
    const std::map<QLineEdit*, QString> row = {{w.Edit3, "514"},  {w.Edit4, "3"},  {w.Edit5, "25"},
                                               {w.Edit6, "0"},    {w.Edit7, "9"},  {w.Edit8, "0"},
                                               {w.Edit1, "-500"}, {w.Edit2, "2.5"}};
    for (const auto& [edit, text] : row)
        EXPECT_EQ(edit->text(), text) << edit->objectName().toStdString();
}

// The file is written with a point whatever the system's locale, so reading it must not follow the
// locale while showing the value does. This file also ends its lines with a bare line feed, where
// the larger one has carriage returns as well.
TEST_F(LoadDataTest, ImportShowsTheFlowFactorWithTheSystemSeparator) {
    QLocale::setDefault(QLocale(QLocale::German));
    TLoadData& w = window();
    dialogs.openFileAnswer =
        writeFile("comma.lstat", "h\n0\nh\nh\nh\n1\t0\t0\t512\t1\t25\t0\t3\twait\t1.25\t\n");
    fake->setResult("_Corvex_LoadLot", 9);
    w.FabLogButton->click();
    ASSERT_EQ(loadLotArguments().size(), 1u);
    EXPECT_EQ(loadLotArguments()[0][8], 12);
    // The row shows the value in the tenths the engine got: 1.25 becomes 12, and 12 tenths is 1,2.
    EXPECT_EQ(w.Edit2->text(), "1,2");
    // The upper number is the engine's last answer and not a count: a single lot was entered here.
    EXPECT_EQ(w.New_lot->text(), "Lot(s) no. 1 to 9 loaded.");
    EXPECT_TRUE(dialogs.shown.empty());
}

// Covers two kinds of outcome. A cancelled dialog or a file without lots to enter ends silently; a
// file that cannot be read, or is not a status file, brings one error naming it. The finished lots
// in the third case have just two fields, so they must be passed over before the missing ones
// matter.
TEST_F(LoadDataTest, ImportOfFilesWithoutLotsOrThatCannotBeRead) {
    TLoadData& w = window();
    fake->setResult("_Corvex_LoadLot", 1);
    const QString missing = folder.filePath("missing.lstat");
    const struct {
        const char* name;
        QString path;
        QString error; // empty: nothing shown
    } cases[] = {
        {"cancelled", "", ""},
        {"five lines", writeFile("five.lstat", "h\n3\nh\nh\nh\n"), ""},
        {"only finished lots", writeFile("done.lstat", "h\n3\nh\nh\nh\n1\tready\n2\tscrap\n"), ""},
        {"missing", missing, missing + " does not exist."},
        {"folder", folder.path(), folder.path() + " is a folder, not a file."},
        {"empty", writeFile("empty.lstat", ""),
         folder.filePath("empty.lstat") + " has no line 2 with the status-file number."},
        {"NUL byte", writeFile("nul.lstat", QByteArray("h\n0\nh\nh\nh\n1\t0\0\t", 16)),
         folder.filePath("nul.lstat") + " holds a NUL byte at offset 13; it is not a text file."},
        {"number not an integer", writeFile("number.lstat", "h\nfour\nh\nh\nh\n"),
         "Line 2 of " + folder.filePath("number.lstat") + ": 'four' is not a valid integer value."},
    };
    // The NUL case gives its length of 16 because the text would otherwise end at the NUL. Its
    // heading lines take bytes 0 to 9, then come 1, TAB and 0, which puts the NUL at offset 13.
    for (const auto& c : cases) {
        dialogs.shown.clear();
        dialogs.openFileAnswer = c.path;
        // Set anew for each case, so that a changed caption can only come from this import.
        w.New_lot->setText("New lot");
        w.FabLogButton->click();
        EXPECT_TRUE(loadLotArguments().empty()) << c.name;
        EXPECT_EQ(w.New_lot->text(), "New lot") << c.name;
        EXPECT_EQ(dialogs.texts(), c.error.isEmpty() ? QStringList() : QStringList{c.error})
            << c.name;
    }
}

// The reset lets go of the engine, and clearing afterwards removes the calls the reset itself
// made. All three buttons are then tried with input that would be accepted if an engine were
// there.
TEST_F(LoadDataTest, NothingReachesAnEngineThatIsNotLoaded) {
    form().ResetButton->click();
    fake->clear();
    TLoadData& w = window();
    w.ProcEdit->setText("512");
    w.InitDataButton->click();
    w.NewLotButton->click();
    dialogs.openFileAnswer = writeFile("one.lstat", kFixture);
    w.FabLogButton->click();
    EXPECT_TRUE(fake->calls().empty());
    // The import gives up before it asks for a file, so the user is not made to choose one for
    // nothing.
    EXPECT_TRUE(dialogs.openFileRequests.empty());
}

} // namespace
