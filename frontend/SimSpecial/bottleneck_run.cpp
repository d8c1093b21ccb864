// The bottleneck-control run: the simulation to its end in steps of the simulation interval,
// releasing a lot with every step while the bottleneck's buffer is below the maximum control
// count and with every second step once it is not.
#include "IntCont/int_control.h"
#include "bottleneck_logic.h"
#include "engine_connection.h"
#include "run_operations.h"
#include "sim_spec.h"

#include <QLineEdit>

#include <algorithm>
#include <array>

// The whole run happens inside this click. A failed check returns before any run state changes;
// after that the path goes through reset() and closeAfterRun(), which clears `runInProgress_`.
void TSimSpec::BoContButtonClick() {
    if (!run_ || !controlPanel_ || runInProgress_ || !engineReady())
        return;
    const auto text = [](const QString& field) { return field.toLocal8Bit().toStdString(); };
    const TInt_control& panel = *controlPanel_;
    // The number fields are handed over as string views, so these strings must stay alive, as
    // named locals, until the check has returned.
    const std::string interval = text(run_->fieldText(RunField::Interval));
    const std::string totalTime = text(run_->fieldText(RunField::TotalTime));
    const std::string toolset = text(panel.Buf_in->text());
    const std::string maxControl = text(panel.Buffer_out->text());
    const std::string process = text(panel.Edit3->text());
    const std::string product = text(panel.Edit4->text());
    const std::string wafers = text(panel.Edit5->text());
    const std::string priority = text(panel.Edit6->text());
    const std::string step = text(panel.Edit7->text());
    const std::string flowFactor = text(panel.Edit8->text());
    // Everything is checked before the engine is touched, so that a typing error neither
    // leaves the WIP value changed nor the bottleneck-run flag set.
    const simspec::BottleneckCheck check =
        simspec::bottleneckParameters({interval,
                                       totalTime,
                                       toolset,
                                       maxControl,
                                       {process, product, wafers, priority, step, flowFactor}});
    if (!check.parameters) {
        showError(QString::fromLocal8Bit(check.error));
        return;
    }
    const simspec::BottleneckParameters& parameters = *check.parameters;

    runInProgress_ = true;
    setRunButtonsEnabled(false);
    SharedRunState& state = run_->runState();
    EngineConnection& engine = run_->engine();
    state.bottleneckRun = true;
    {
        EngineConnection::Call call(engine);
        engine.api()._Corvex_ChangeWip(&simspec::kBottleneckWip);
    }
    const int32_t steps = simspec::bottleneckSteps(parameters.totalTime, parameters.interval);
    // std::copy adds no terminator; the zero fill leaves zero bytes behind the command. The copy
    // relies on the length check in bottleneckParameters() to stay inside the array.
    std::array<char, CORVEX_COMMAND_TEXT_BUFFER> lotCommand{};
    std::copy(parameters.lotCommand.begin(), parameters.lotCommand.end(), lotCommand.begin());
    const std::array<char, CORVEX_COMMAND_TEXT_BUFFER> noCommand{};
    for (const run::Control control :
         {run::Control::SimSpecButton, run::Control::SimuButton, run::Control::LotStatusButton,
          run::Control::FabStatusButton, run::Control::ResetButton})
        run_->setControlEnabled(control, false);

    int32_t simulated = 0;
    int64_t advanced = 0;
    std::optional<int32_t> lastAnswer;
    // The engine is asked for again before every step, because it may be gone after the one
    // before. With no steps at all `lastAnswer` stays empty, which reachedTotalTime() treats
    // separately.
    for (int32_t j = 1; j <= steps && engine.loaded(); ++j) {
        int32_t count = 0;
        {
            EngineConnection::Call call(engine);
            count = engine.api()._Corvex_GetBufferSize(&parameters.toolset);
        }
        // During the run this field shows the live count, although it supplied the maximum control
        // count. The loop therefore compares with the parsed value, and the typed maximum is put
        // back afterwards.
        controlPanel_->Buffer_out->setText(QString::number(count));
        simulated += parameters.interval;
        run_->setFieldText(RunField::ElapsedTime, QString::number(simulated));
        const bool release = simspec::releasesLot(count, parameters.maxControlCount, j);
        run_->repaintMainWindow();
        EngineConnection::Call call(engine);
        lastAnswer = engine.api()._Corvex_Sim(&parameters.interval,
                                              release ? lotCommand.data() : noCommand.data());
        // The minutes the engine reports are summed apart from `simulated`, which counts whole
        // intervals for display. An answer of 0 or below adds nothing.
        if (*lastAnswer > 0)
            advanced += *lastAnswer;
    }
    controlPanel_->Buffer_out->setText(QString::number(parameters.maxControlCount));
    // With a total of 90 and an interval of 30, three answers of 30 add up to 90 and the final
    // output is fetched. A last answer of 0 also counts as the end, whatever the sum.
    if (simspec::reachedTotalTime(advanced, parameters.totalTime, lastAnswer) && engine.loaded()) {
        EngineConnection::Call call(engine);
        engine.api()._Corvex_GetFinalOutput();
    }
    run_->setControlEnabled(run::Control::FinalButton, false);
    state.bottleneckRun = false;
    if (engine.loaded()) {
        EngineConnection::Call call(engine);
        engine.api()._Corvex_PrintLotStat();
        engine.api()._Corvex_PrintFabStat();
    }
    // Comes before the window closes, because FormClose() looks at the `initialised` flag to
    // decide whether the control panel is shown again.
    run_->reset();
    closeAfterRun();
    setRunButtonsEnabled(true);
}
