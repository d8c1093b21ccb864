/*
 * Drives the interactive control panel through its fields and buttons and checks what reaches the
 * engine, which messages appear and what the panel shows. IntControlTest connects the panel to an
 * EngineApi whose entries record their calls in g_calls and return g_result, so no simulation
 * runs. A test sets the fields and g_result, presses a button, then reads g_calls, dialogs.shown
 * and the output fields; records pile up until cleared. New lots take another path, a callback
 * that receives a command text. The last tests cover the form itself: defaults, layout, Alt keys,
 * hints, help and rendering.
 */
#include "IntCont/int_control.h"
#include "recording_dialogs.h"
#include "whole_controls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolTip>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using platform::DialogButton;
using platform::DialogKind;

namespace {

// The engine: every entry point the panel may call records its name and the values behind
// its arguments, and returns the scripted result.
struct EngineCall {
    std::string name;
    // Copies of the values, not the pointers, so they can still be compared after the panel's
    // arguments are gone.
    std::vector<int32_t> args;
    // Lets whole lists of calls be compared, which checks their number, names and arguments at
    // once.
    bool operator==(const EngineCall&) const = default;
};
// Global because the recording lambdas capture nothing and have no other place to write to. It
// outlives each test, so SetUp empties it.
std::vector<EngineCall> g_calls;
// One result for all entry points; a test sets it before pressing a button.
int32_t g_result = 0;

// Reads each pointer in argument order and stores the value: ChangePrio with pointers to 4 and -9
// is kept as {4, -9}. The pointers are read without a check, so each must point to a valid
// integer.
template <typename... Args> int32_t record(const char* name, const Args*... args) {
    g_calls.push_back({name, {static_cast<int32_t>(*args)...}});
    return g_result;
}

EngineApi recordingEngine() {
    EngineApi api;
    using I = const int32_t*;
    // Every entry records its own name, so a button wired to the wrong entry point shows up as a
    // wrong name even where the arguments agree.
    api._Corvex_GetBufferSize = [](I a) { return record("_Corvex_GetBufferSize", a); };
    api._Corvex_ChangeWip = [](I a) { return record("_Corvex_ChangeWip", a); };
    api._Corvex_FindLot = [](I a) { return record("_Corvex_FindLot", a); };
    api._Corvex_ChangePrio = [](I a, I b) { return record("_Corvex_ChangePrio", a, b); };
    api._Corvex_StoreLot = [](I a) { return record("_Corvex_StoreLot", a); };
    api._Corvex_RetrieveLot = [](I a) { return record("_Corvex_RetrieveLot", a); };
    api._Corvex_GetRecentBufAve = [](I a) { return record("_Corvex_GetRecentBufAve", a); };
    api._Corvex_GetRecentBufInd = [](I a, I b) { return record("_Corvex_GetRecentBufInd", a, b); };
    api._Corvex_SetMaintenance = [](I a, I b, I c) {
        return record("_Corvex_SetMaintenance", a, b, c);
    };
    api._Corvex_PrintProductStat = [](I a) { return record("_Corvex_PrintProductStat", a); };
    api._Corvex_SetStop = [](I a, I b, I c) { return record("_Corvex_SetStop", a, b, c); };
    api._Corvex_MachineCount = [](I a, I b) { return record("_Corvex_MachineCount", a, b); };
    return api;
}

using Edit = QLineEdit* TInt_control::*;
using Button = QPushButton* TInt_control::*;

class IntControlTest : public ::testing::Test {
protected:
    // Clears what the previous test left in the globals, then gives the panel a connection that
    // already has the recording engine attached.
    void SetUp() override {
        g_calls.clear();
        g_result = 0;
        connection.attach(recordingEngine());
        panel.setConnection(&connection);
    }
    // Turns a pointer to member into this panel's field, which lets the tables name fields before
    // any panel exists.
    QLineEdit* edit(Edit member) { return panel.*member; }
    // The buttons start disabled, and Qt ignores click() on a disabled button, so the button is
    // enabled first. It is not disabled again afterwards.
    void press(Button member) {
        QPushButton* button = panel.*member;
        button->setEnabled(true);
        button->click();
    }

    QTemporaryDir folder; // the program's folder
    RecordingDialogs dialogs;
    EngineConnection connection;
    // Has to stay the last member: it is built from the folder and the dialogs, and being
    // destroyed first it never outlives the connection it was given.
    TInt_control panel{folder.path(), dialogs};
};

// --- Operations -----------------------------------------------------------------------------

struct OperationCase {
    const char* title;
    Button button;
    // Fields to fill before the press, as pairs of field and text.
    std::vector<std::pair<Edit, QString>> fields;
    // The one call expected, with its arguments in the engine's order, which can differ from the
    // order of the fields.
    EngineCall call;
    Edit output; // nullptr: the result is not shown
    QString shown;
};

TEST_F(IntControlTest, EachOperationCallsItsEntryPointWithTheFieldValues) {
    using P = TInt_control;
    const std::vector<OperationCase> cases{
        {"buffer",
         &P::BuffSizeButton,
         {{&P::Buf_in, "7"}},
         {"_Corvex_GetBufferSize", {7}},
         &P::Buffer_out,
         "42"},
        {"wip", &P::WipSetButton, {{&P::WIP_in, "300"}}, {"_Corvex_ChangeWip", {300}}, nullptr, {}},
        {"find",
         &P::FindLotButton,
         {{&P::Lot_in, "15"}},
         {"_Corvex_FindLot", {15}},
         &P::Lot_Out,
         "42"},
        {"prio",
         &P::ChangePrioButton,
         {{&P::PrioLotInEdit, "4"}, {&P::PrioInEdit, "-9"}},
         {"_Corvex_ChangePrio", {4, -9}},
         nullptr,
         {}},
        {"store",
         &P::StoreLotButton,
         {{&P::StoreLotEdit, "11"}},
         {"_Corvex_StoreLot", {11}},
         nullptr,
         {}},
        {"retrieve",
         &P::RetLotButton,
         {{&P::RetLotEdit, "12"}},
         {"_Corvex_RetrieveLot", {12}},
         nullptr,
         {}},
        {"toolset usage",
         &P::AveUseButton,
         {{&P::AveToolEdit, "5"}},
         {"_Corvex_GetRecentBufAve", {5}},
         &P::AveOutEdit,
         "42"},
        {"machine usage",
         &P::IndUseButton,
         {{&P::IndToolEdit, "5"}, {&P::IndMacEdit, "2"}},
         {"_Corvex_GetRecentBufInd", {5, 2}},
         &P::IndOutEdit,
         "42"},
        {"downtime",
         &P::SetMaintButton,
         {{&P::MaintToolEdit, "3"}, {&P::MaintMachEdit, "1"}, {&P::MaintTimeEdit, "120"}},
         {"_Corvex_SetMaintenance", {3, 1, 120}},
         nullptr,
         {}},
        {"product",
         &P::GetProdButton,
         {{&P::ProdInEdit, "2"}},
         {"_Corvex_PrintProductStat", {2}},
         nullptr,
         {}},
        // The mode comes first, although its field is the last of the group.
        {"stop",
         &P::SetStopButton,
         {{&P::StopLotEdit, "7"}, {&P::StopStepEdit, "13"}, {&P::ModeEdit, "2"}},
         {"_Corvex_SetStop", {2, 7, 13}},
         nullptr,
         {}},
        {"machines",
         &P::AddMachButton,
         {{&P::mach_no, "4"}, {&P::no_tools, "2"}},
         {"_Corvex_MachineCount", {4, 2}},
         nullptr,
         {}},
    };
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.title);
        // Without this the list would still hold the calls of the rows before.
        g_calls.clear();
        // 42 is not one of the toolsets with a name, so Find Lot shows it as a number like the
        // other outputs.
        g_result = 42;
        for (const auto& [field, text] : c.fields)
            edit(field)->setText(text);
        press(c.button);
        // Compares the whole list, so a second call fails the test just as a missing one does.
        EXPECT_EQ(g_calls, std::vector<EngineCall>{c.call});
        if (c.output) {
            EXPECT_EQ(edit(c.output)->text(), c.shown);
        }
    }
    // Checked once after the loop, which is enough because nothing empties the list in between.
    EXPECT_TRUE(dialogs.shown.empty());
}

// An empty field means not asked yet, and 0 is a real answer, so the two must look different.
// Asking for the toolset must not fill in the machine's field.
TEST_F(IntControlTest, UsageFieldsStayEmptyUntilTheFirstQuery) {
    EXPECT_EQ(panel.AveOutEdit->text(), "");
    EXPECT_EQ(panel.IndOutEdit->text(), "");
    g_result = 0;
    press(&TInt_control::AveUseButton);
    EXPECT_EQ(panel.AveOutEdit->text(), "0");
    EXPECT_EQ(panel.IndOutEdit->text(), "");
}

// Outputs are read, not typed into: the Tab key passes them by.
TEST_F(IntControlTest, OutputFieldsTakeNoTabStop) {
    for (const QLineEdit* field : panel.findChildren<QLineEdit*>()) {
        SCOPED_TRACE(field->objectName().toStdString());
        // Has to hold in both directions: a read-only field takes no Tab stop, and a field for
        // input must have one.
        EXPECT_EQ(field->isReadOnly(), (field->focusPolicy() & Qt::TabFocus) == 0);
    }
    // The loop would also pass if no field were read-only at all, so these two are checked by
    // themselves.
    EXPECT_TRUE(panel.AveOutEdit->isReadOnly());
    EXPECT_TRUE(panel.IndOutEdit->isReadOnly());
}

// Runs the naming of special toolsets through the button, from the engine's result to the text in
// the field.
TEST_F(IntControlTest, FindLotNamesStoredScrappedAndReadyLots) {
    const std::vector<std::pair<int32_t, QString>> cases{
        {9990, "std"}, {9997, "scr"}, {9998, "rdy"}, {9999, "9999"}, {0, "0"}, {-1, "-1"}};
    for (const auto& [toolset, shown] : cases) {
        g_result = toolset;
        press(&TInt_control::FindLotButton);
        EXPECT_EQ(panel.Lot_Out->text(), shown) << toolset;
    }
}

TEST_F(IntControlTest, GuardedFieldsAskToCheckTheInputAndLeaveTheModelAlone) {
    using P = TInt_control;
    const std::vector<std::pair<Button, Edit>> cases{
        {&P::AveUseButton, &P::AveToolEdit},     {&P::IndUseButton, &P::IndToolEdit},
        {&P::IndUseButton, &P::IndMacEdit},      {&P::SetMaintButton, &P::MaintToolEdit},
        {&P::SetMaintButton, &P::MaintMachEdit}, {&P::GetProdButton, &P::ProdInEdit}};
    // Each row spoils one field and leaves the others valid, so the message can only come from
    // that field.
    for (const auto& [button, field] : cases) {
        SCOPED_TRACE((panel.*field)->objectName().toStdString());
        const QString before = edit(field)->text();
        edit(field)->setText("1.5");
        dialogs.shown.clear();
        press(button);
        // Puts the old text back before the next row. Otherwise the row for the machine number
        // would already fail on the toolset field spoiled before it.
        edit(field)->setText(before);
        // The calls are not cleared between rows, so a call made in any earlier row would also
        // show here.
        EXPECT_TRUE(g_calls.empty());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
        EXPECT_EQ(dialogs.shown[0].text, "Check input data!");
        // Guarded operations offer Cancel, the unguarded ones Ok; the button is part of what tells
        // the two messages apart.
        EXPECT_EQ(dialogs.shown[0].buttons, QList<DialogButton>{DialogButton::Cancel});
    }
    // A refused query must not write a result, not even 0.
    EXPECT_EQ(panel.AveOutEdit->text(), "");
    EXPECT_EQ(panel.IndOutEdit->text(), "");
}

// The time starts empty, asked for by a greyed hint that is no text of the field.
TEST_F(IntControlTest, DowntimeWithTheTimeNotGivenIsRefused) {
    ASSERT_EQ(panel.MaintTimeEdit->text(), "");
    EXPECT_EQ(panel.MaintTimeEdit->placeholderText(), "Time?");
    // The toolset and machine fields hold their default 0, so the empty time alone causes the
    // refusal.
    press(&TInt_control::SetMaintButton);
    EXPECT_TRUE(g_calls.empty());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "Check input data!");
    EXPECT_EQ(dialogs.shown[0].buttons, QList<DialogButton>{DialogButton::Cancel});
}

// The mode field is not in the table because it is converted as soon as its text changes, so a bad
// text would bring up a message before any button is pressed.
TEST_F(IntControlTest, UnguardedFieldsShowTheConversionErrorAndCallNothing) {
    using P = TInt_control;
    const std::vector<std::pair<Button, Edit>> cases{
        {&P::BuffSizeButton, &P::Buf_in},       {&P::WipSetButton, &P::WIP_in},
        {&P::FindLotButton, &P::Lot_in},        {&P::ChangePrioButton, &P::PrioLotInEdit},
        {&P::ChangePrioButton, &P::PrioInEdit}, {&P::StoreLotButton, &P::StoreLotEdit},
        {&P::RetLotButton, &P::RetLotEdit},     {&P::SetStopButton, &P::StopLotEdit},
        {&P::SetStopButton, &P::StopStepEdit},  {&P::AddMachButton, &P::mach_no},
        {&P::AddMachButton, &P::no_tools}};
    for (const auto& [button, field] : cases) {
        SCOPED_TRACE((panel.*field)->objectName().toStdString());
        const QString before = edit(field)->text();
        edit(field)->setText("12a");
        dialogs.shown.clear();
        // The conversion fails before the engine is reached. The message quotes the text as typed,
        // here 12a, and offers Ok.
        press(button);
        edit(field)->setText(before);
        EXPECT_TRUE(g_calls.empty());
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
        EXPECT_EQ(dialogs.shown[0].text, "'12a' is not a valid integer value");
        EXPECT_EQ(dialogs.shown[0].buttons, QList<DialogButton>{DialogButton::Ok});
    }
    // Both outputs still show their starting texts, since no result arrived to replace them.
    EXPECT_EQ(panel.Buffer_out->text(), "0");
    EXPECT_EQ(panel.Lot_Out->text(), "");
}

TEST_F(IntControlTest, MachineCountNotAvailableIsAWarning) {
    // The call itself goes through; it is the result -2 that brings up the warning.
    g_result = -2;
    press(&TInt_control::AddMachButton);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Warning);
    EXPECT_EQ(dialogs.shown[0].text, "Function not available!");
    EXPECT_EQ(dialogs.shown[0].buttons, QList<DialogButton>{DialogButton::Ok});

    dialogs.shown.clear();
    g_result = -1; // any other result is ignored
    press(&TInt_control::AddMachButton);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(IntControlTest, WithoutAnEngineOperationsDoNothing) {
    panel.setConnection(nullptr);
    // Unreadable on purpose. If the panel converted its fields before looking for an engine, this
    // would bring up a message, so the test also fixes the order of the two steps.
    panel.Buf_in->setText("x");
    for (QPushButton* button : panel.findChildren<QPushButton*>()) {
        // These two have no engine call that a missing engine could prevent: one hands its command
        // to a callback, the other does nothing.
        if (button == panel.NewLotButton || button == panel.Get_OutputButton)
            continue;
        button->setEnabled(true);
        button->click();
    }
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(dialogs.shown.empty());
    // Still the starting text, so the press wrote nothing to the output.
    EXPECT_EQ(panel.Buffer_out->text(), "0");
}

// The button can be enabled and pressed, but the panel neither calls the engine nor shows a
// message for it.
TEST_F(IntControlTest, GetOutputLotsHasNoActionOfItsOwn) {
    press(&TInt_control::Get_OutputButton);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

// --- Stop mode --------------------------------------------------------------------------------

TEST_F(IntControlTest, ModeRelabelsTheStopFields) {
    struct Case {
        const char* mode;
        QString lot;
        QString step;
    };
    // Each row starts from the labels the row before left.
    const std::vector<Case> cases{{"3", "Tool", "Size"}, {"0", "Tool", "Size"},
                                  {"2", "Proc", "Step"}, {"4", "Proc", "Step"},
                                  {"1", "Lot", "Step"},  {"-3", "Lot", "Step"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Setting the text is enough; no button is pressed. Modes 1 to 3 change the labels, and 0,
        // 4 and -3 leave them alone without any message.
        panel.ModeEdit->setText(c.mode);
        EXPECT_EQ(panel.StopLotLabel->text(), c.lot);
        EXPECT_EQ(panel.StopStepLabel->text(), c.step);
        // Screen readers use the accessible name, so it has to change together with the visible
        // label.
        EXPECT_EQ(panel.StopLotEdit->accessibleName(), c.lot);
        EXPECT_EQ(panel.StopStepEdit->accessibleName(), c.step);
    }
    EXPECT_TRUE(dialogs.shown.empty());
    // Editing the mode only relabels the fields; it reaches the engine when the Set button is
    // pressed.
    EXPECT_TRUE(g_calls.empty());
}

// Replacing a mode by way of Backspace passes through an empty field, and that moment already
// counts as unreadable input. It costs one message, and the labels stay as they were.
TEST_F(IntControlTest, ClearingTheModeWhileTypingIsAConversionError) {
    panel.ModeEdit->setText("3");
    panel.ModeEdit->setFocus();
    // Moves the cursor behind the 3 without selecting it, so that Backspace has a character to
    // delete.
    panel.ModeEdit->end(false);
    QTest::keyClick(panel.ModeEdit, Qt::Key_Backspace);
    ASSERT_EQ(panel.ModeEdit->text(), "");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, "'' is not a valid integer value");
    EXPECT_EQ(dialogs.shown[0].buttons, QList<DialogButton>{DialogButton::Ok});
    EXPECT_EQ(panel.StopLotLabel->text(), "Tool");

    QTest::keyClicks(panel.ModeEdit, "2");
    EXPECT_EQ(panel.StopLotLabel->text(), "Proc");
    // Still the one message from before: the valid digit relabels the fields without adding
    // another.
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

// --- New lot ----------------------------------------------------------------------------------

class NewLot : public IntControlTest {
protected:
    // GoogleTest runs only the most derived SetUp, so the base version has to be called here.
    // Without it the panel would have no connection and the globals would keep the calls of the
    // test before.
    void SetUp() override {
        IntControlTest::SetUp();
        panel.onNewLotCommand = [this](const std::string& command) { commands.push_back(command); };
        // A click on a disabled button is ignored, and the buttons start out disabled.
        panel.NewLotButton->setEnabled(true);
    }
    // Commands received from the panel, in the order they were handed on.
    std::vector<std::string> commands;
};

TEST_F(NewLot, EnterHandsOnTheCommandAndWaitsForTheNextInterval) {
    QTest::mouseClick(panel.NewLotButton, Qt::LeftButton);
    EXPECT_EQ(commands, std::vector<std::string>{"1 512 1 25 1000 0 0 0.0"});
    // An accepted command switches the button off. The panel does not switch it on again by itself
    // here, so a second lot needs the button enabled from outside.
    EXPECT_FALSE(panel.NewLotButton->isEnabled());
    // A new lot goes out through the callback alone, not through an engine entry point.
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

// The panel must pass on even texts that are no numbers. An empty field leaves two blanks, and
// neither the decimal comma nor the letter brings up a message.
TEST_F(NewLot, FieldsGoInAsTyped) {
    const std::vector<std::pair<QLineEdit * TInt_control::*, std::pair<QString, std::string>>>
        cases{{&TInt_control::Edit4, {"", "1 512  25 1000 0 0 0.0"}},
              {&TInt_control::Edit8, {"1,5", "1 512 1 25 1000 0 0 1,5"}},
              {&TInt_control::Edit5, {"x", "1 512 1 x 1000 0 0 0.0"}}};
    for (const auto& [field, typed] : cases) {
        SCOPED_TRACE(typed.second);
        const QString before = edit(field)->text();
        edit(field)->setText(typed.first);
        commands.clear();
        // Needed in every row, because the accepted command of the row before switched the button
        // off.
        panel.NewLotButton->setEnabled(true);
        panel.NewLotButton->click();
        // Restores the default, so each expected command differs from the default one in a single
        // field.
        edit(field)->setText(before);
        EXPECT_EQ(commands, std::vector<std::string>{typed.second});
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(NewLot, CommandOverHundredCharactersIsRefused) {
    // The other defaults and the separators take 20 characters, so 80 digits make exactly 100 and
    // 81 make 101.
    panel.Edit3->setText(QString(80, '9'));
    panel.NewLotButton->click();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].size(), 100u);

    commands.clear();
    // Undoes the switching off by the accepted command. The check below can then show that a
    // refused command leaves the button on.
    panel.NewLotButton->setEnabled(true);
    panel.Edit3->setText(QString(81, '9'));
    panel.NewLotButton->click();
    EXPECT_TRUE(commands.empty());
    // A refusal leaves the button usable, so the user can shorten the field and press again.
    EXPECT_TRUE(panel.NewLotButton->isEnabled());
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_TRUE(dialogs.shown[0].text.startsWith(
        "New lot command longer than 100 characters (101), lot not entered."));
}

TEST_F(NewLot, LengthCountsTheBytesTheEngineReceives) {
    // 40 two-byte characters make 80 bytes in UTF-8: 100 in all, which still fits; one more
    // does not, although it is only 61 characters.
    if (QString("é").toLocal8Bit().size() != 2)
        GTEST_SKIP() << "needs a UTF-8 locale";
    // 0xE9 is the letter é, which takes two bytes in UTF-8: 40 of them and the 20 bytes around
    // them make 100.
    panel.Edit3->setText(QString(40, QChar(0xE9)));
    panel.NewLotButton->click();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].size(), 100u);
    panel.NewLotButton->setEnabled(true);
    panel.Edit3->setText(QString(41, QChar(0xE9)));
    panel.NewLotButton->click();
    // 41 letters make 82 + 20 = 102 bytes, so nothing was added to the command accepted before.
    EXPECT_EQ(commands.size(), 1u);
}

// --- Form ---------------------------------------------------------------------------------

TEST_F(IntControlTest, StartsAsAWindowWithEveryButtonDisabled) {
    EXPECT_EQ(panel.windowTitle(), "Corvex Interactive Control");
    EXPECT_TRUE(panel.windowFlags().testFlag(Qt::Window));
    // Lower bounds only, because the layouts may need more room than the designed size, for
    // instance with a larger font.
    EXPECT_GE(panel.width(), 489);
    EXPECT_GE(panel.height(), 444);
    EXPECT_FALSE(panel.isVisible());
    const auto buttons = panel.findChildren<QPushButton*>();
    // A fixed count, so that adding or removing a button has to be reflected here.
    EXPECT_EQ(buttons.size(), 14);
    for (QPushButton* button : buttons)
        EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
    EXPECT_TRUE(panel.Buffer_out->isReadOnly());
    EXPECT_TRUE(panel.Lot_Out->isReadOnly());
    EXPECT_TRUE(panel.AddMachGroup->isHidden());
}

TEST_F(IntControlTest, FieldsStartWithTheirDefaults) {
    using P = TInt_control;
    const std::vector<std::pair<Edit, QString>> defaults{
        {&P::Edit3, "512"},       {&P::Edit4, "1"},        {&P::Edit5, "25"},
        {&P::Edit6, "0"},         {&P::Edit7, "0"},        {&P::Edit8, "0.0"},
        {&P::Buf_in, "0"},        {&P::Buffer_out, "0"},   {&P::WIP_in, "0"},
        {&P::Lot_in, "1"},        {&P::Lot_Out, ""},       {&P::PrioLotInEdit, "1"},
        {&P::PrioInEdit, "0"},    {&P::StoreLotEdit, "0"}, {&P::RetLotEdit, "0"},
        {&P::AveToolEdit, "0"},   {&P::AveOutEdit, ""},    {&P::IndToolEdit, "0"},
        {&P::IndMacEdit, "0"},    {&P::IndOutEdit, ""},    {&P::MaintToolEdit, "0"},
        {&P::MaintMachEdit, "0"}, {&P::MaintTimeEdit, ""}, {&P::ProdInEdit, "0"},
        {&P::StopLotEdit, "1"},   {&P::StopStepEdit, "1"}, {&P::ModeEdit, "0"},
        {&P::mach_no, "0"},       {&P::no_tools, "1"}};
    // Equal counts make the table complete: a field added to the panel without a row here fails
    // the test.
    EXPECT_EQ(panel.findChildren<QLineEdit*>().size(), static_cast<qsizetype>(defaults.size()));
    for (const auto& [field, text] : defaults) {
        const QLineEdit* e = edit(field);
        // Ends the test on a null member before it is used below.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->text(), text) << e->objectName().toStdString();
        // The object name must lead back to this very field, which also rules out a name used
        // twice with another field in front.
        EXPECT_EQ(panel.findChild<QLineEdit*>(e->objectName()), e);
    }
    EXPECT_EQ(panel.StopLotLabel->text(), "Lot");
    EXPECT_EQ(panel.StopStepLabel->text(), "Step");
}

// The groups stand in the designed grid of rows and columns, which the layouts size.
TEST_F(IntControlTest, GroupsSitOnTheirGrid) {
    struct Case {
        QGroupBox* TInt_control::*group;
        QString caption;
        QRect geometry; // the designed place: its row and column
        QString hint;
        std::vector<Button> buttons;
    };
    using P = TInt_control;
    const std::vector<Case> cases{
        {&P::NewLotGroup, "New lot", {8, 16, 401, 73}, "", {&P::NewLotButton}},
        {&P::BufferGroup,
         "Buffer",
         {8, 96, 113, 73},
         "Get number of lots in toolset buffer",
         {&P::BuffSizeButton}},
        {&P::WipGroup, "WIP", {128, 96, 105, 73}, "Change WIP", {&P::WipSetButton}},
        {&P::FindLotGroup,
         "Find Lot",
         {240, 96, 113, 73},
         "Find current toolset for lot no.:",
         {&P::FindLotButton}},
        {&P::PrioGroup,
         "Change Priority",
         {360, 96, 113, 73},
         "Change lot priority",
         {&P::ChangePrioButton}},
        {&P::StoreLotGroup,
         "Store Lot",
         {8, 176, 113, 73},
         "Store lot to central buffer",
         {&P::StoreLotButton}},
        {&P::RetLotGroup,
         "Retrieve Lot",
         {128, 176, 105, 73},
         "Retrieve lot from central buffer",
         {&P::RetLotButton}},
        {&P::AveUseGroup, "Toolset Usage", {240, 176, 113, 73}, "", {&P::AveUseButton}},
        {&P::IndUseGroup, "Machine Usage", {360, 176, 113, 73}, "", {&P::IndUseButton}},
        {&P::MaintGroup, "Machine downtime", {8, 256, 113, 73}, "", {&P::SetMaintButton}},
        {&P::ProdGroup, "Product Status", {128, 256, 105, 73}, "", {&P::GetProdButton}},
        {&P::OutputGroup, "Get output lots", {240, 256, 113, 73}, "", {&P::Get_OutputButton}},
        {&P::StopGroup,
         "Stop Simulation ",
         {360, 256, 113, 73},
         "Set stop mode, lot or process and step number where simulation shall halt.",
         {&P::SetStopButton}},
        {&P::AddMachGroup,
         "New machine count",
         {8, 336, 113, 73},
         "Only adding machines available",
         {&P::AddMachButton}},
    };
    // The layouts place the groups when the panel is shown, and isVisible() is false for every
    // group before that.
    panel.show();
    for (const Case& c : cases) {
        const QGroupBox* group = panel.*(c.group);
        SCOPED_TRACE(c.caption.toStdString());
        // Compared to the last character; the caption of the stop group ends in a blank.
        EXPECT_EQ(group->title(), c.caption);
        EXPECT_EQ(group->toolTip(), c.hint);
        for (const Case& other : cases) {
            const QGroupBox* beside = panel.*(other.group);
            // A hidden group takes no place in the layout, so its position says nothing.
            if (!group->isVisible() || !beside->isVisible())
                continue;
            if (c.geometry.y() != other.geometry.y())
                continue;
            EXPECT_EQ(group->y(), beside->y()) << beside->title().toStdString();
            // Looks from left to right only, which checks each pair once and passes over the
            // comparison of a group with itself.
            if (c.geometry.x() < other.geometry.x()) {
                EXPECT_LT(group->geometry().right(), beside->x()) << beside->title().toStdString();
            }
        }
        EXPECT_TRUE(panel.rect().contains(group->geometry()));
        // Being drawn inside the group is not enough; the button must be its direct child.
        for (Button b : c.buttons)
            EXPECT_EQ((panel.*b)->parentWidget(), group);
        for (const QWidget* child : group->findChildren<QWidget*>())
            EXPECT_TRUE(group->rect().contains(child->geometry()))
                << child->objectName().toStdString();
    }
}

TEST_F(IntControlTest, CaptionsHintsAndAccessibleNames) {
    using P = TInt_control;
    struct ButtonCase {
        Button button;
        QString name;
        QString caption;
    };
    const std::vector<ButtonCase> buttons{{&P::NewLotButton, "NewLotButton", "Enter"},
                                          {&P::BuffSizeButton, "BuffSizeButton", "Get"},
                                          {&P::WipSetButton, "WipSetButton", "Set"},
                                          {&P::FindLotButton, "FindLotButton", "Find"},
                                          {&P::ChangePrioButton, "ChangePrioButton", "Set"},
                                          {&P::StoreLotButton, "StoreLotButton", "Store"},
                                          {&P::RetLotButton, "RetLotButton", "Ret."},
                                          {&P::AveUseButton, "AveUseButton", "Get"},
                                          {&P::IndUseButton, "IndUseButton", "Get"},
                                          {&P::SetMaintButton, "SetMaintButton", "Set"},
                                          {&P::GetProdButton, "GetProdButton", "Save"},
                                          {&P::Get_OutputButton, "Get_OutputButton", "Get"},
                                          {&P::SetStopButton, "SetStopButton", "Set"},
                                          {&P::AddMachButton, "AddMachButton", "New"}};
    for (const ButtonCase& c : buttons) {
        const QPushButton* button = panel.*(c.button);
        EXPECT_EQ(button->objectName(), c.name);
        EXPECT_EQ(panel.findChild<QPushButton*>(c.name), button);
        // The ampersand only marks the Alt key in a Qt caption, so it is taken out before
        // comparing. The accessible name must be without it from the start.
        EXPECT_EQ(QString(button->text()).remove('&'), c.caption) << c.name.toStdString();
        EXPECT_EQ(button->accessibleName(), c.caption) << c.name.toStdString();
    }
    EXPECT_EQ(panel.NewLotButton->toolTip(), "Enter new lot with lefthand parameters");
    EXPECT_EQ(panel.BuffSizeButton->toolTip(),
              "Get buffer size or Enter bottleneck buffer and maximum control count");
    EXPECT_EQ(panel.Edit7->toolTip(), "To fill fab start lot with step no.:");

    // Fields are named by their label, or by their group where they have none.
    const std::vector<std::pair<Edit, QString>> names{{&P::Edit3, "Process"},
                                                      {&P::Edit5, "No. Wafers"},
                                                      {&P::Edit8, "Flow factor"},
                                                      {&P::Buffer_out, "Lots"},
                                                      {&P::WIP_in, "WIP"},
                                                      {&P::RetLotEdit, "Retrieve Lot"},
                                                      {&P::AveOutEdit, "%"},
                                                      {&P::IndMacEdit, "Mac"},
                                                      {&P::MaintTimeEdit, "Machine downtime"},
                                                      {&P::ModeEdit, "Mde"},
                                                      {&P::no_tools, "Mach."}};
    for (const auto& [field, name] : names)
        EXPECT_EQ(edit(field)->accessibleName(), name);
    // The table above samples the names; this makes sure that no field at all goes without one.
    for (const QLineEdit* e : panel.findChildren<QLineEdit*>())
        EXPECT_FALSE(e->accessibleName().isEmpty()) << e->objectName().toStdString();
}

// Alt and a letter reach every button and every labelled field: one letter per caption, so
// that the same caption in several groups steps through them and different ones never clash.
// The stop fields' labels change with the mode and go without.
TEST_F(IntControlTest, ButtonsAndLabelsHaveAltKeys) {
    // Two maps, one for each direction. The first finds a caption with two different letters, the
    // second a letter shared by two different captions.
    std::map<QString, QChar> keyOfCaption;
    std::map<QChar, QString> captionOfKey;
    std::vector<const QWidget*> controls;
    for (const QPushButton* button : panel.findChildren<QPushButton*>())
        controls.push_back(button);
    // Labels without two letters in a row, such as "%", are left out, because they offer no word
    // to take a key from.
    for (const QLabel* label : panel.findChildren<QLabel*>())
        if (label != panel.StopLotLabel && label != panel.StopStepLabel &&
            label->text().contains(QRegularExpression("[A-Za-z]{2}")))
            controls.push_back(label);
    int withKey = 0;
    for (const QWidget* control : controls) {
        const auto* button = qobject_cast<const QPushButton*>(control);
        const QString text = button ? button->text() : qobject_cast<const QLabel*>(control)->text();
        const qsizetype at = text.indexOf('&');
        // A control without a key is no failure by itself; the count after the loop limits how
        // many there may be.
        if (at < 0)
            continue;
        ++withKey;
        // Without the ampersand, full stops and outer blanks, spellings such as "Mach." and "Mach"
        // count as the same caption.
        const QString caption = QString(text).remove('&').remove('.').trimmed();
        // The letter behind the ampersand, in lower case because Alt works the same for both
        // cases.
        const QChar key = text.at(at + 1).toLower();
        SCOPED_TRACE(text.toStdString());
        // emplace keeps an entry that is already there and returns it, so a later control is
        // compared with the first one of its caption. The Enter button, on Alt+E, stores Enter
        // with e here and e with Enter in the other map.
        const auto [known, fresh] = keyOfCaption.emplace(caption, key);
        EXPECT_EQ(known->second, key);
        const auto [owner, firstUse] = captionOfKey.emplace(key, caption);
        EXPECT_EQ(owner->second, caption);
        if (!button) {
            // The Alt key of a label moves the focus to its buddy; without one the key would lead
            // nowhere.
            EXPECT_NE(qobject_cast<const QLabel*>(control)->buddy(), nullptr);
        }
    }
    // Every button; of the labels all but the two that share their letters with others.
    EXPECT_GE(withKey, static_cast<int>(controls.size()) - 2);
    EXPECT_EQ(panel.NewLotButton->shortcut(), QKeySequence(Qt::ALT | Qt::Key_E));

    // A letter that only one control carries presses it.
    panel.show();
    panel.activateWindow();
    // Qt delivers Alt shortcuts only in the active window, so the test stops here if the window
    // does not become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    QTest::keyClick(&panel, Qt::Key_C, Qt::AltModifier);
    // The key belongs to a label, so what happens is that its field receives the focus.
    EXPECT_TRUE(panel.Edit3->hasFocus());
}

// The "Get" hint of the buffer group stays hidden until a run first enables the button.
TEST_F(IntControlTest, BufferHintAppearsOnceARunEnablesTheButton) {
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Sends the tooltip event straight to the button, so neither the mouse nor the usual delay is
    // involved. Returns the text of the tip shown, or an empty text if there is none.
    const auto hover = [&] {
        QToolTip::hideText();
        const QPoint inside = panel.BuffSizeButton->rect().center();
        QHelpEvent event(QEvent::ToolTip, inside, panel.BuffSizeButton->mapToGlobal(inside));
        QApplication::sendEvent(panel.BuffSizeButton, &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The button is disabled already, so this is no enabling and the hint must stay away.
    panel.BuffSizeButton->setEnabled(false);
    EXPECT_EQ(hover(), "");
    panel.BuffSizeButton->setEnabled(true);
    // Once enabled, the button keeps its hint even when disabled again.
    panel.BuffSizeButton->setEnabled(false);
    EXPECT_EQ(hover(), panel.BuffSizeButton->toolTip());
    // Makes sure that the comparison before it did not merely match two empty texts.
    EXPECT_FALSE(panel.BuffSizeButton->toolTip().isEmpty());
    QToolTip::hideText();
}

// The help file is the one in the program's folder, whatever folder the process started in.
TEST_F(IntControlTest, F1OpensTheHelpAtThePanelsTopic) {
    panel.show();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&panel));
    // The folder is still empty, so the first F1 must bring up a message that names the missing
    // file by its full path, exactly once.
    QTest::keyClick(panel.Buf_in, Qt::Key_F1);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text.count(folder.filePath("CORVEXSTART.html")), 1);

    QFile html(folder.filePath("CORVEXSTART.html"));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    // The id is the anchor that the help must jump to; the fragment checked at the end is the same
    // text.
    html.write("<h1 id=\"context-13\">Control panel</h1>");
    // Closing writes the text out to disk, so the file is complete when the panel opens it.
    html.close();
    dialogs.shown.clear();
    QTest::keyClick(panel.Buf_in, Qt::Key_F1);
    EXPECT_TRUE(dialogs.shown.empty());
    // The browser must be a descendant of the panel and carry this object name, otherwise the
    // search returns null.
    const auto* browser = panel.findChild<QTextBrowser*>("HelpBrowser");
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->window()->isVisible());
    EXPECT_EQ(browser->source().toLocalFile(), folder.filePath("CORVEXSTART.html"));
    EXPECT_EQ(browser->source().fragment(), "context-13");
}

// Renders the panel; with BRINDALE_SCREENSHOT_DIR set, keeps the picture there to look at.
// At the system's font and at a quarter larger every control is whole.
TEST_F(IntControlTest, RendersAtItsSize) {
    panel.show();
    // Has to come after show(), when the layouts have given the controls their sizes.
    expectEveryControlWhole(panel);
    const QPixmap picture = panel.grab();
    // grab() delivers device pixels. At a ratio of 2 the picture is twice as wide and high as the
    // panel, so it is divided before comparing.
    EXPECT_EQ(picture.size() / picture.devicePixelRatio(), panel.size());
    const QString screenshots = qEnvironmentVariable("BRINDALE_SCREENSHOT_DIR");
    if (!screenshots.isEmpty()) {
        EXPECT_TRUE(picture.save(screenshots + "/int_control.png"));
    }

    // The font belongs to the whole application and would carry over into later tests, so it is
    // kept here and put back at the end.
    const QFont before = QApplication::font();
    QFont larger = before;
    larger.setPointSizeF(before.pointSizeF() * 1.25);
    QApplication::setFont(larger);
    RecordingDialogs biggerDialogs;
    // A second panel, built after the font change so that it is laid out with the larger font from
    // the start. It has dialogs of its own, declared before it so that they outlive it.
    TInt_control bigger(QDir::tempPath(), biggerDialogs);
    bigger.show();
    expectEveryControlWhole(bigger);
    if (!screenshots.isEmpty()) {
        EXPECT_TRUE(bigger.grab().save(screenshots + "/int_control_125.png"));
    }
    QApplication::setFont(before);
}

} // namespace
