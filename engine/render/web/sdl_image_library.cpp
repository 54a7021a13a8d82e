// The browser: SDL_image is linked into the page.
#include "engine/render/sdl_image_library.h"

namespace engine {

const SdlImage* sdl_image() {
    static const SdlImage functions{&IMG_LoadPNG_RW, &IMG_SavePNG};
    return &functions;
}

}  // namespace engine
