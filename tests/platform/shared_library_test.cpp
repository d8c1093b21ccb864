/*
 * Checks that SharedLibrary opens a library by absolute path only, keeps an error text after a
 * failed open, and finds symbols in an open library.
 */
#include "shared_library.h"
#include "wmsg.h"

#include <gtest/gtest.h>

using platform::SharedLibrary;

TEST(SharedLibrary, RefusesRelativePathsAndReportsLoaderErrors) {
    SharedLibrary library;
    EXPECT_FALSE(library.open("libwmsg.so"));
    EXPECT_NE(library.error().find("not an absolute path"), std::string::npos);
    EXPECT_FALSE(library.open("/nonexistent/libnothing.so"));
    EXPECT_NE(library.error().find("libnothing.so"), std::string::npos);
    EXPECT_FALSE(library.isOpen());
}

TEST(SharedLibrary, FindsSymbolsOfALibraryBesideTheProgram) {
    // The folder comes from the address of a linked function, so the test does not depend on where
    // the build lies. It must end in a separator, as the file name is appended directly.
    const std::string folder =
        platform::folderOfAddress(reinterpret_cast<const void*>(&SendMessageA));
    ASSERT_FALSE(folder.empty());
    SharedLibrary library;
    ASSERT_TRUE(library.open(folder + "libwmsg.so")) << library.error();
    EXPECT_NE(library.symbol("SendMessageA"), nullptr);
    EXPECT_EQ(library.symbol("NoSuchSymbol"), nullptr);
    EXPECT_TRUE(library.close());
    EXPECT_FALSE(library.isOpen());
}
