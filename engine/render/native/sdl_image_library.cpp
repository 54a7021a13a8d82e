// The desktop: SDL_image opened at run time.
#include "engine/render/sdl_image_library.h"

#include <dlfcn.h>

namespace engine {

namespace {

// The run-time name of SDL_image 2 (Debian's libsdl2-image-2.0-0 package).
constexpr const char* LIBRARY = "libSDL2_image-2.0.so.0";

template <typename F>
bool find(void* library, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(library, name));
    return slot != nullptr;
}

}  // namespace

const SdlImage* sdl_image() {
    // Opened once, even across threads, and never closed: its surfaces outlive any one use.
    static const SdlImage* const loaded = []() -> const SdlImage* {
        static SdlImage functions{};
        void* library = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        if (!find(library, "IMG_LoadPNG_RW", functions.load_png) || !find(library, "IMG_SavePNG", functions.save_png))
            return nullptr;
        return &functions;
    }();
    return loaded;
}

}  // namespace engine
