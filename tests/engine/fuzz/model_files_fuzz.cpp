// Any bytes as each kind of model file and as a command line: a reader either accepts them
// or throws ModelFileError; nothing else may happen.
#include "api/command_line.h"
#include "models/common/model_files.h"
#include "models/demo/fab.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        corvex::parseMachineSet(text, "fuzz.mset");
    } catch (const corvex::ModelFileError&) {
    }
    try {
        corvex::parseRunSheet(text, "fuzz.rs", 16);
    } catch (const corvex::ModelFileError&) {
    }
    try {
        corvex::parseLotStarts(text, "fuzz.strt");
    } catch (const corvex::ModelFileError&) {
    }
    corvex::parseCommandLine(text);
    bool has_lot = false;
    corvex::NewLot lot;
    corvex::parseNewLotCommand(text, has_lot, lot);
    return 0;
}
