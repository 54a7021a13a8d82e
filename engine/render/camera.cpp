/*
 * Inverts the camera's global transform, then shifts the result by minus offset.
 */
#include "engine/render/camera.h"

namespace engine {

Transform2D Camera2D::view_transform() const {
    const Transform2D shift{{1, 0}, {0, 1}, -offset_};
    return shift * global_transform().affine_inverse();
}

}  // namespace engine
