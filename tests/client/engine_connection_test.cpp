/*
 * Checks the life of an engine library in an EngineConnection: open, bind, call, hear its
 * messages, release. The first tests bind a complete and a partial fake engine and look at the
 * entry points and errors. The fixture EngineConnectionMessages then scripts the complete fake to
 * send messages from within initialise, and Heard records what the connection passes on. A Call
 * object marks the connection busy while it lives; a busy connection refuses a second initialise
 * and a release.
 */
#include "engine_connection.h"
#include "fake_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace {

// EXPECT rather than ASSERT, whose bare return does not compile in a function with a result; a
// failed open is reported and the test goes on.
platform::SharedLibrary open(const std::string& folder) {
    platform::SharedLibrary library;
    EXPECT_TRUE(library.open(folder + kEngineFile)) << library.error();
    return library;
}

TEST(EngineConnection, BindsAWholeEngineAndReleasesIt) {
    EngineConnection connection;
    EXPECT_FALSE(connection.loaded());
    // bind returns the names of the missing entry points, so an empty list is success.
    EXPECT_TRUE(connection.bind(open(FAKE_ENGINE_DIR)).empty());
    ASSERT_TRUE(connection.loaded());
    EXPECT_NE(connection.api()._Corvex_GetOutLotCount, nullptr);
    std::string error;
    EXPECT_TRUE(connection.release(error)) << error;
    EXPECT_FALSE(connection.loaded());
    EXPECT_EQ(connection.api()._Corvex_Init, nullptr);
}

// An engine that lacks entry points is named and never bound; the engine already running stays.
TEST(EngineConnection, AnIncompleteEngineLeavesTheBoundOneInPlace) {
    EngineConnection connection;
    ASSERT_TRUE(connection.bind(open(FAKE_ENGINE_DIR)).empty());
    const auto init = connection.api()._Corvex_Init;
    const std::vector<std::string> missing = connection.bind(open(FAKE_ENGINE_PARTIAL_DIR));
    EXPECT_FALSE(missing.empty());
    EXPECT_TRUE(connection.loaded());
    EXPECT_EQ(connection.api()._Corvex_Init, init);

    // The same list from an empty connection shows that what is missing does not depend on an
    // engine bound before.
    EngineConnection fresh;
    EXPECT_EQ(fresh.bind(open(FAKE_ENGINE_PARTIAL_DIR)), missing);
    EXPECT_FALSE(fresh.loaded());
}

// Loading tells a library that does not load from one that lacks entry points.
TEST(EngineConnection, LoadSaysWhyAnEngineCannotBeUsed) {
    const struct {
        std::string path;
        bool loaderError;
        bool lacksEntryPoints;
    } cases[] = {
        {std::string(FAKE_ENGINE_DIR) + kEngineFile, false, false},
        {std::string(FAKE_ENGINE_PARTIAL_DIR) + kEngineFile, false, true},
        {std::string(FAKE_ENGINE_DIR) + "no-such-folder/" + kEngineFile, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EngineConnection connection;
        std::string error;
        std::vector<std::string> missing;
        // The two ways to fail exclude each other here: a loader error leaves missing empty, and
        // missing entry points leave error empty.
        EXPECT_EQ(connection.load(c.path, error, missing), !c.loaderError && !c.lacksEntryPoints);
        EXPECT_EQ(!error.empty(), c.loaderError);
        EXPECT_EQ(!missing.empty(), c.lacksEntryPoints);
        EXPECT_EQ(connection.loaded(), !c.loaderError && !c.lacksEntryPoints);
    }
}

// One depth for every caller: a call nested in another keeps the connection busy until the
// outer one ends.
TEST(EngineConnection, CallsNestAndEndInOrder) {
    EngineConnection connection;
    EXPECT_FALSE(connection.busy());
    {
        const EngineConnection::Call outer(connection);
        {
            const EngineConnection::Call inner(connection);
            EXPECT_TRUE(connection.busy());
        }
        EXPECT_TRUE(connection.busy());
    }
    EXPECT_FALSE(connection.busy());
}

struct Heard final : EngineListener {
    std::vector<std::string> progressFields;
    std::vector<std::pair<int32_t, int32_t>> reports;
    std::vector<std::string> texts;
    std::vector<std::string> lots;
    int yields = 0;
    std::function<void()> onYield;

    void progressText(const run::StatusText& status) override {
        progressFields.push_back(status.percentField);
    }
    void progress(int32_t percent, int32_t wip) override { reports.emplace_back(percent, wip); }
    void status(const std::string& text) override { texts.push_back(text); }
    void lotsReady(const std::string& lot) override { lots.push_back(lot); }
    void yield() override {
        ++yields;
        // The hook runs inside the engine call that sent the message, which lets a test act on the
        // connection while it is busy.
        if (onYield)
            onYield();
    }
};

// The fake engine, bound to a connection that listens, with its script cleared.
class EngineConnectionMessages : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(connection.bind(open(FAKE_ENGINE_DIR)).empty());
        // The control object is fetched through script, a second handle to the library file that
        // connection has bound; the tests rely on both reaching the same loaded engine.
        const auto control =
            reinterpret_cast<FakeEngineControlFn>(script.symbol("FakeEngine_control"));
        ASSERT_NE(control, nullptr);
        fake = control();
        fake->clear();
        connection.listen(heard);
    }

    // Members are destroyed in reverse order, so connection goes first, while the listener and the
    // second library handle still exist.
    platform::SharedLibrary script = open(FAKE_ENGINE_DIR);
    FakeEngineControl* fake = nullptr;
    Heard heard;
    EngineConnection connection;
};

// Plain status texts are the reasons of the call they came in; progress is reported only when
// both its fields convert, as every client counts it.
TEST_F(EngineConnectionMessages, PassesMessagesOnAndKeepsTheReasonsOfTheLastCall) {
    // The messages are sent during the call, and its scripted result 3 makes initialise return
    // false. "11%" with wip 100 converts in both fields; "many" and "ab" do not, so those two
    // lines reach progressText but not progress.
    fake->script("_Corvex_Init", 1,
                 {{{CORVEX_MSG_STATUS, "Loading"},
                   {CORVEX_MSG_STATUS, "Status = 11% wip = 100;"},
                   {CORVEX_MSG_STATUS, "Status = 12% wip = many;"},
                   {CORVEX_MSG_STATUS, "Status = ab% wip = 120;"},
                   {CORVEX_MSG_LOTS_READY, "lot 7"},
                   {CORVEX_MSG_YIELD, ""},
                   {CORVEX_MSG_STATUS, "no model file"}},
                  {},
                  3});
    // Longer than what the engine is handed: of 300 characters, 255 arrive.
    const std::string longLine(300, 'c');
    EXPECT_FALSE(connection.initialise(longLine, "IN", "OUT", true));
    EXPECT_EQ(connection.reasons(), "Loading; no model file");
    EXPECT_EQ(heard.texts, (std::vector<std::string>{"Loading", "no model file"}));
    EXPECT_EQ(heard.progressFields, (std::vector<std::string>{"11% ", "12% ", "ab% "}));
    EXPECT_EQ(heard.reports, (std::vector<std::pair<int32_t, int32_t>>{{11, 100}}));
    EXPECT_EQ(heard.lots, std::vector<std::string>{"lot 7"});
    EXPECT_EQ(heard.yields, 1);

    ASSERT_EQ(fake->calls().size(), 1u);
    const FakeCall& init = fake->calls()[0];
    EXPECT_EQ(static_cast<uint32_t>(init.ints.at(0)), connection.window());
    EXPECT_EQ(init.ints.at(1), 1);
    EXPECT_EQ(init.texts, (std::vector<std::string>{std::string(255, 'c'), "IN", "OUT"}));

    // The next call starts without them.
    { const EngineConnection::Call call(connection); }
    EXPECT_EQ(connection.reasons(), "the engine gave no reason");
    EXPECT_TRUE(connection.initialise("-use 1", "IN", "OUT", false));
}

// A handler nested in a call can neither initialise again nor release the library under it.
TEST_F(EngineConnectionMessages, RefusesReentryAndReleaseWhileBusy) {
    // Both start as true, so that false proves the handler ran and was refused.
    bool nestedInitialise = true;
    bool nestedRelease = true;
    std::string releaseError;
    heard.onYield = [&] {
        nestedInitialise = connection.initialise("again", "IN", "OUT", false);
        nestedRelease = connection.release(releaseError);
    };
    fake->script("_Corvex_Init", 1, {{{CORVEX_MSG_YIELD, ""}}, {}, {}});
    EXPECT_TRUE(connection.initialise("first", "IN", "OUT", false));
    EXPECT_FALSE(nestedInitialise);
    EXPECT_FALSE(nestedRelease);
    EXPECT_FALSE(releaseError.empty());
    // One recorded call: the nested initialise was turned away before it reached the engine.
    EXPECT_EQ(fake->calls().size(), 1u);
    EXPECT_TRUE(connection.loaded());

    // The handler refers to locals of this test, and heard outlives them.
    heard.onYield = nullptr;
    std::string error;
    EXPECT_TRUE(connection.release(error)) << error;
    EXPECT_FALSE(connection.loaded());
}

} // namespace
