#pragma once
// Who drives the frames. A desktop game loops on its own; a browser calls the page once per
// display refresh and must get control back in between, or the page would freeze.
//
//   engine::run_frame_loop([&] { return step_one_frame(); });   // false ends the loop
#include <functional>

namespace engine {

/// Runs `frame` again and again until it returns false. On the desktop: a plain loop, and the
/// call returns afterwards. In the browser: once per display refresh (requestAnimationFrame),
/// and the call never returns. main() is left without its objects being destroyed, so what
/// `frame` uses on main's stack stays valid; after the last frame the page simply stops.
void run_frame_loop(std::function<bool()> frame);

}  // namespace engine
