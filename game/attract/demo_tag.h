#pragma once
// What a demo battle shows above the battlefield: the "DEMO" tag, and how to start playing.
#include "engine/core/node2d.h"

namespace skyrend {

class DemoTag : public engine::CanvasLayer {
public:
    /// `touch`: the player plays by touch, so the line under the tag says "TAP TO PLAY".
    explicit DemoTag(bool touch);
    void _ready() override;

private:
    bool touch_ = false;
};

}  // namespace skyrend
