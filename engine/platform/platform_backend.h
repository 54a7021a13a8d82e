#pragma once
// What the platform module asks of the system it was built for (engine/platform/native or
// engine/platform/web). Internal to engine/platform.
namespace engine {

/// True in a browser whose main pointer is a finger (phones and tablets); false on a desktop
/// browser, touch screen or not, and outside a browser.
bool primary_pointer_is_touch();

}  // namespace engine
