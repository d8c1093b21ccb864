/*
 * Answers the engine's entry points from a script instead of a simulation. Each exported function
 * reads the values behind its pointers and hands them, with its own name, to the one shared Fake,
 * which counts and records the call, sends any messages, runs the script for that call number and
 * picks the result. A test sets up and inspects the same object through FakeEngine_control.
 * _Corvex_Init has to come before a call that sends messages, because it supplies the window they
 * go to.
 */
#include "fake_engine.h"

#include "corvex5.h"
#include "wmsg.h"

#include <map>
#include <utility>

namespace {

// Entries are keyed by the exported function's exact name, leading underscore included. A name
// spelled differently in a test matches no call and has no effect.
class Fake final : public FakeEngineControl {
public:
    // The window handle and the recording switch stay as they are, so a test can clear after
    // initializing and still get messages. Call numbers start again at 1.
    void clear() override {
        calls_.clear();
        counts_.clear();
        scripts_.clear();
        results_.clear();
        perSim_.clear();
    }
    void setRecording(bool on) override { recording_ = on; }
    const std::vector<FakeCall>& calls() const override { return calls_; }
    void setResult(std::string_view entry, int32_t result) override {
        results_[std::string(entry)] = result;
    }
    // A second script for the same entry and number replaces the first. The number is compared
    // with the running count, so a script for a call already made does not run unless clear()
    // restarts the count.
    void script(std::string_view entry, int callNumber, FakeScript script) override {
        scripts_[{std::string(entry), callNumber}] = std::move(script);
    }
    void setMessagesPerSim(std::vector<FakeMessage> messages) override {
        perSim_ = std::move(messages);
    }

    // Records the call, runs its script and returns its result.
    int32_t call(std::string_view entry, std::vector<int32_t> ints, std::vector<std::string> texts,
                 int32_t fallback) {
        auto count = counts_.find(entry);
        if (count == counts_.end())
            count = counts_.emplace(std::string(entry), 0).first;
        // Counted even with recording off, so call numbers in scripts do not depend on the call
        // list. The first call of an entry is number 1.
        const int number = ++count->second;
        if (recording_)
            calls_.push_back({std::string(entry), std::move(ints), std::move(texts)});
        if (entry == "_Corvex_Sim")
            send(perSim_);
        // The script's result wins over setResult, which wins over the fallback. _Corvex_Sim with
        // 60 minutes returns 60; after setResult to 0 it returns 0; a script with result 5 makes
        // that one call return 5. The result is looked up before the script's action runs, so a
        // setResult made in the action counts from the next call.
        int32_t result = fallback;
        if (const auto known = results_.find(entry); known != results_.end())
            result = known->second;
        // Leaves early so that runs without scripts do not build the key string below.
        if (scripts_.empty())
            return result;
        if (const auto it = scripts_.find({std::string(entry), number}); it != scripts_.end()) {
            // A copy: the action may rescript or clear.
            const FakeScript script = it->second;
            send(script.messages);
            if (script.action)
                script.action();
            if (script.result)
                result = *script.result;
        }
        return result;
    }

    uint32_t window = 0;

private:
    // The lparam points into the message's own text, which lives no longer than the list it is in;
    // a receiver that keeps the text must copy it.
    void send(const std::vector<FakeMessage>& messages) const {
        for (const FakeMessage& message : messages)
            SendMessageA(window, message.msg, 0, reinterpret_cast<intptr_t>(message.text.c_str()));
    }

    bool recording_ = true;
    std::vector<FakeCall> calls_;
    // Transparent comparison: a call looks its entry up without building a string.
    std::map<std::string, int, std::less<>> counts_;
    std::map<std::pair<std::string, int>, FakeScript> scripts_;
    std::map<std::string, int32_t, std::less<>> results_;
    std::vector<FakeMessage> perSim_;
};

// Built at first use, and the same object for the entry points and for the control export.
Fake& fake() {
    static Fake instance;
    return instance;
}

// The fallback is what the entry returns when neither setResult nor a script says otherwise.
int32_t record(std::string_view name, std::vector<int32_t> ints = {},
               std::vector<std::string> texts = {}, int32_t fallback = 0) {
    return fake().call(name, std::move(ints), std::move(texts), fallback);
}

} // namespace

extern "C" {

FakeEngineControl* FakeEngine_control() {
    return &fake();
}

int32_t _Corvex_Init(const uint32_t* window, const char* command_line, const char* input_dir,
                     const char* output_dir, const int32_t* remote) {
    // Stored before the call is recorded, so messages scripted for _Corvex_Init itself already
    // reach this window.
    fake().window = *window;
    return record(__func__, {static_cast<int32_t>(*window), *remote},
                  {command_line, input_dir, output_dir});
}
int32_t _Corvex_Sim(const int32_t* minutes, const char* command) {
    // The minutes serve twice, as the recorded argument and as the fallback result: by default all
    // the time asked for has passed. __func__ gives the name that call() compares with to send the
    // messages set for each simulation call.
    return record(__func__, {*minutes}, {command}, *minutes);
}
int32_t _Corvex_GetToolsetCount(void) {
    return record(__func__);
}
int32_t _Corvex_GetWip(void) {
    return record(__func__);
}
int32_t _Corvex_GetBufferSize(const int32_t* toolset) {
    return record(__func__, {*toolset});
}
int32_t _Corvex_GetOutput(const int32_t* index) {
    return record(__func__, {*index});
}
int32_t _Corvex_GetFinalOutput(void) {
    return record(__func__);
}
int32_t _Corvex_PrintLotStat(void) {
    return record(__func__);
}
int32_t _Corvex_PrintFabStat(void) {
    return record(__func__);
}
int32_t _Corvex_UndoInit(void) {
    return record(__func__);
}
int32_t _Corvex_ChangeWip(const int32_t* wip) {
    return record(__func__, {*wip});
}
int32_t _Corvex_MachineCount(const int32_t* toolset, const int32_t* count) {
    return record(__func__, {*toolset, *count});
}
int32_t _Corvex_FindLot(const int32_t* lot) {
    return record(__func__, {*lot});
}
int32_t _Corvex_ChangePrio(const int32_t* lot, const int32_t* priority) {
    return record(__func__, {*lot, *priority});
}
int32_t _Corvex_StoreLot(const int32_t* lot) {
    return record(__func__, {*lot});
}
int32_t _Corvex_RetrieveLot(const int32_t* lot) {
    return record(__func__, {*lot});
}
int32_t _Corvex_GetRecentBufAve(const int32_t* toolset) {
    return record(__func__, {*toolset});
}
int32_t _Corvex_GetRecentBufInd(const int32_t* toolset, const int32_t* machine) {
    return record(__func__, {*toolset, *machine});
}
int32_t _Corvex_SetMaintenance(const int32_t* toolset, const int32_t* machine,
                               const int32_t* time) {
    return record(__func__, {*toolset, *machine, *time});
}
int32_t _Corvex_PrintProductStat(const int32_t* product) {
    return record(__func__, {*product});
}
int32_t _Corvex_LoadRunSheet(const int32_t* process) {
    return record(__func__, {*process});
}
int32_t _Corvex_LoadLot(const int32_t* process, const int32_t* product, const int32_t* attribute,
                        const int32_t* wafers, const int32_t* priority, const int32_t* step,
                        const int32_t* start_time, const int32_t* status_file,
                        const int32_t* flow_factor_x10, const uint8_t* save) {
    // Tests read these by position: the flow factor times ten is at index 8 and the save flag at
    // index 9. The flag is widened from a byte to fit the list of integers.
    return record(__func__, {*process, *product, *attribute, *wafers, *priority, *step, *start_time,
                             *status_file, *flow_factor_x10, int32_t{*save}});
}
int32_t _Corvex_GetOutWafCount(void) {
    return record(__func__);
}
int32_t _Corvex_GetOutLotCount(void) {
    return record(__func__);
}

// The partial build lacks these two, for the test of an engine with missing entry points.
#ifndef FAKE_ENGINE_PARTIAL
int32_t _Corvex_SetStop(const int32_t* mode, const int32_t* lot_process_or_toolset,
                        const int32_t* step_or_size) {
    return record(__func__, {*mode, *lot_process_or_toolset, *step_or_size});
}
int32_t _Corvex_GetLastUse(const int32_t* toolset) {
    return record(__func__, {*toolset});
}
#endif

} // extern "C"
