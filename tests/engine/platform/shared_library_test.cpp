// Libraries opened at run time: the one the engine really opens (SDL_image, which the tests also
// link, so it is there on every build), its functions found by name, and failures as nothing.
#include "engine/platform/shared_library.h"

#include <gtest/gtest.h>

namespace {

constexpr engine::SharedLibraryName SDL_IMAGE{"libSDL2_image-2.0.so.0", "SDL2_image.dll"};
constexpr engine::SharedLibraryName MISSING{"libskyrend-no-such-library.so.9", "skyrend-no-such-library.dll"};

TEST(SharedLibrary, OpensALibraryAndFindsItsFunctions) {
    void* library = engine::open_shared_library(SDL_IMAGE);
    ASSERT_NE(library, nullptr);
    EXPECT_NE(engine::find_symbol(library, "IMG_SavePNG"), nullptr);
    EXPECT_NE(engine::find_symbol(library, "IMG_LoadPNG_RW"), nullptr);
    EXPECT_EQ(engine::find_symbol(library, "IMG_NoSuchFunction"), nullptr);
    EXPECT_EQ(engine::open_shared_library(SDL_IMAGE), library) << "one library, opened once";
}

TEST(SharedLibrary, AMissingLibraryIsNothing) {
    EXPECT_EQ(engine::open_shared_library(MISSING), nullptr);
    EXPECT_EQ(engine::find_symbol(nullptr, "IMG_SavePNG"), nullptr);
}

}  // namespace
