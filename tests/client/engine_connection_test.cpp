#include "engine_connection.h"
#include "fake_engine.h"

#include <gtest/gtest.h>

namespace {

platform::SharedLibrary open(const std::string& folder) {
    platform::SharedLibrary library;
    EXPECT_TRUE(library.open(folder + "libCorvex5.so")) << library.error();
    return library;
}

TEST(EngineConnection, BindsAWholeEngineAndReleasesIt) {
    EngineConnection connection;
    EXPECT_FALSE(connection.loaded());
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

    EngineConnection fresh;
    EXPECT_EQ(fresh.bind(open(FAKE_ENGINE_PARTIAL_DIR)), missing);
    EXPECT_FALSE(fresh.loaded());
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

} // namespace
