// The desktop: SDL_image opened at run time.
#include "engine/render/sdl_image_library.h"

#include "engine/platform/shared_library.h"

namespace engine {

namespace {

// SDL_image 2: Debian's libsdl2-image-2.0-0 package, or the DLL shipped with the Windows build.
constexpr SharedLibraryName LIBRARY{"libSDL2_image-2.0.so.0", "SDL2_image.dll"};

template <typename F>
bool find(void* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(find_symbol(library, name));
    return slot != nullptr;
}

}  // namespace

const SdlImage* sdl_image() {
    // Opened once, even across threads, and never closed: its surfaces outlive any one use.
    static const SdlImage* const loaded = []() -> const SdlImage* {
        static SdlImage functions{};
        void* library = open_shared_library(LIBRARY);
        if (library == nullptr) return nullptr;
        if (!find(library, "IMG_LoadPNG_RW", functions.load_png) || !find(library, "IMG_SavePNG", functions.save_png))
            return nullptr;
        return &functions;
    }();
    return loaded;
}

}  // namespace engine
