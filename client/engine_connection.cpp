/*
 * Holds the engine's entry points, starts the engine through them and sorts the messages it sends
 * back into listener calls. listen() comes before initialise(), because it registers the window
 * whose handle the engine is given. Plain status texts gather in statusTexts_ for reasons(), and
 * Call objects keep the depth by which release() and initialise() refuse nested use.
 */
#include "engine_connection.h"

#include "wmsg.h"

namespace {

constexpr const char* kBusy = "the engine is busy with another call";

} // namespace

EngineConnection::~EngineConnection() {
    if (window_ != 0)
        UnregisterWindowProc(window_);
}

void EngineConnection::listen(EngineListener& listener) {
    // Set before registering, so that a message finds its listener; a second call swaps the
    // listener and keeps the handle.
    listener_ = &listener;
    if (window_ == 0)
        window_ = RegisterWindowProc(&EngineConnection::receive, this);
}

bool EngineConnection::load(const std::string& path, std::string& error,
                            std::vector<std::string>& missing) {
    platform::SharedLibrary library;
    if (!library.open(path)) {
        error = library.error();
        return false;
    }
    missing = bind(std::move(library));
    // When names are missing, error stays untouched; the caller tells the two failures apart by
    // missing.
    return missing.empty();
}

std::vector<std::string> EngineConnection::bind(platform::SharedLibrary library) {
    // Bound into a local table first, so that an incomplete library leaves the members as they
    // were.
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
    if (busy()) {
        error = kBusy;
        return false;
    }
    // The pointers are dropped before the library closes, since they lead into its code. If
    // closing fails, the connection still counts as unloaded.
    loaded_ = false;
    api_ = EngineApi{};
    if (library_.isOpen() && !library_.close()) {
        error = library_.error();
        return false;
    }
    return true;
}

bool EngineConnection::initialise(std::string_view commandLine, std::string_view inputFolder,
                                  std::string_view outputFolder, bool remote) {
    if (busy()) {
        statusTexts_.assign(1, kBusy);
        return false;
    }
    const auto commandText = engineText<CORVEX_COMMAND_LINE_BUFFER>(commandLine);
    const auto inputText = engineText<CORVEX_COMMAND_LINE_BUFFER>(inputFolder);
    const auto outputText = engineText<CORVEX_COMMAND_LINE_BUFFER>(outputFolder);
    const int32_t remoteFlag = remote ? 1 : 0;
    // Lives until the result is computed, so handlers run from within _Corvex_Init find busy()
    // true.
    const Call call(*this);
    return api_._Corvex_Init(&window_, commandText.data(), inputText.data(), outputText.data(),
                             &remoteFlag) == 0;
}

std::string EngineConnection::reasons() const {
    std::string text;
    for (const std::string& s : statusTexts_)
        text += (text.empty() ? "" : "; ") + s;
    return text.empty() ? "the engine gave no reason" : text;
}

EngineConnection::Call::Call(EngineConnection& connection) : connection_(connection) {
    // Just the outermost call clears the texts (depth 0 to 1); a nested one adds to the same list.
    if (connection_.depth_++ == 0)
        connection_.statusTexts_.clear();
}

intptr_t EngineConnection::receive(void* context, uint32_t message, uintptr_t, intptr_t lparam) {
    auto& connection = *static_cast<EngineConnection*>(context);
    const char* text = reinterpret_cast<const char*>(lparam);
    if (connection.listener_ == nullptr)
        return 0;
    switch (message) {
    case CORVEX_MSG_STATUS:
        connection.receiveStatus(text);
        break;
    case CORVEX_MSG_LOTS_READY:
        connection.listener_->lotsReady(text != nullptr ? text : "");
        break;
    case CORVEX_MSG_YIELD:
        connection.listener_->yield();
        break;
    default:
        break;
    }
    return 0;
}

void EngineConnection::receiveStatus(const char* text) {
    const std::string status = text != nullptr ? text : "";
    const run::StatusText parsed = run::parseStatusText(status);
    // Progress reports are not kept, so reasons() holds plain texts alone.
    if (!parsed.progress) {
        statusTexts_.push_back(status);
        listener_->status(status);
        return;
    }
    listener_->progressText(parsed);
    if (parsed.percent && parsed.wip)
        listener_->progress(*parsed.percent, *parsed.wip);
}
