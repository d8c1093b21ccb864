#include "engine_connection.h"

std::vector<std::string> EngineConnection::bind(platform::SharedLibrary library) {
    EngineApi api;
    std::vector<std::string> missing = bindEngine(library, api);
    if (!missing.empty())
        return missing;
    library_ = std::move(library);
    api_ = api;
    loaded_ = true;
    return missing;
}

void EngineConnection::attach(const EngineApi& api) {
    api_ = api;
    loaded_ = true;
}

bool EngineConnection::release(std::string& error) {
    loaded_ = false;
    api_ = EngineApi{};
    if (library_.isOpen() && !library_.close()) {
        error = library_.error();
        return false;
    }
    return true;
}
