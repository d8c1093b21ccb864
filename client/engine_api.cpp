/*
 * Expands the entry-point list once per name, so that a pointer's type and the symbol looked up
 * for it come from the same identifier.
 */
#include "engine_api.h"

std::vector<std::string> bindEngine(const platform::SharedLibrary& library, EngineApi& api) {
    std::vector<std::string> missing;
#define BRINDALE_BIND(name)                                                                        \
    api.name = reinterpret_cast<decltype(api.name)>(library.symbol(#name));                        \
    if (api.name == nullptr)                                                                       \
        missing.emplace_back(#name);
    CORVEX_ENTRY_POINTS(BRINDALE_BIND)
#undef BRINDALE_BIND
    return missing;
}
