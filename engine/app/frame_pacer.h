#pragma once
// How fast a window's frames go, and whether they are drawn. With vsync the display paces the
// frames; without it (a driver that refuses it, or one that accepts it and never waits, as a
// virtual X server does) the game would draw hundreds of frames a second for nothing, so it waits
// out the rest of one refresh of the display after each frame. While the window is minimised or
// hidden nothing is drawn, and the frames keep the display's pace on the clock alone: the game
// runs on (its sound, a battle's pause), without a core's worth of drawing nobody sees.
//
//   engine::FramePacer pacer(renderer.has_vsync(), display_refresh_hz(window));
//   every frame:  pacer.set_window_visible(visible);
//                 if (pacer.should_draw()) { draw(); present(); }
//                 sleep_for(pacer.wait_after_frame(seconds_the_frame_took));
//
// Pure decisions on the numbers it is given: it reads no clock itself.
namespace engine {

/// A display's refresh rate as SDL reports it (0 when unknown) made usable: 60 when unknown or absurd.
[[nodiscard]] int usable_refresh_hz(int reported_hz);

class FramePacer {
public:
    /// `vsync_claimed`: the renderer says its presents wait for the display. `refresh_hz` as
    /// SDL reports it (0: unknown).
    FramePacer(bool vsync_claimed, int refresh_hz);

    /// The display changed (the window moved to another, or the mode changed).
    void set_refresh_hz(int refresh_hz);
    /// Minimised or hidden: false.
    void set_window_visible(bool visible) { visible_ = visible; }

    /// Whether this frame is drawn and presented.
    [[nodiscard]] bool should_draw() const { return visible_; }

    /// Seconds to wait after a frame that took `frame_seconds` (from its start to now, drawing
    /// and presenting included), before the next one starts: what is left of one refresh when the
    /// frames are not paced by vsync, else 0.
    [[nodiscard]] double wait_after_frame(double frame_seconds);

    /// True while vsync is taken to pace the drawn frames; false once it is known not to (never
    /// claimed, or drawn frames came much faster than the display says it refreshes).
    [[nodiscard]] bool vsync_paces() const { return vsync_paces_; }
    [[nodiscard]] double frame_period() const { return period_; }

    /// Drawn frames looked at before deciding that a claimed vsync does not wait.
    static constexpr int VSYNC_CHECK_FRAMES = 30;

private:
    double period_ = 0.0;
    bool refresh_known_ = false;  // the display said its rate (else 60 Hz is assumed)
    bool vsync_paces_;
    bool visible_ = true;
    int checked_frames_ = 0;      // drawn frames of the current look at vsync
    double checked_seconds_ = 0;  // their total time
};

}  // namespace engine
