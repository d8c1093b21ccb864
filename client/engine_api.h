// The front end's table of engine entry points, looked up by name in the loaded library.
#pragma once

#include "corvex5.h"
#include "shared_library.h"

#include <string>
#include <vector>

struct EngineApi {
#define BRINDALE_ENTRY_POINTER(name) decltype(&::name) name = nullptr;
    CORVEX_ENTRY_POINTS(BRINDALE_ENTRY_POINTER)
#undef BRINDALE_ENTRY_POINTER
};

// Fills the table from the library and returns the names it lacks (empty when all 26 are
// there). Names that are missing stay nullptr.
std::vector<std::string> bindEngine(const platform::SharedLibrary& library, EngineApi& api);
