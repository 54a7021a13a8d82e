#pragma once
// A small scene that shows the engine's pieces working together (`--scene Demo`).
#include <memory>

#include "engine/core/node.h"

std::unique_ptr<engine::Node> make_demo_scene();
