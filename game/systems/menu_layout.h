#pragma once
// The menus' layout for the device: the desktop's, or a phone's with finger-sized targets and
// text big enough to read at arm's length on a small screen. One place holds the sizes each
// layout asks for; the style kit and the screens ask it instead of using their own numbers.
//
//   MenuLayout::set(MenuLayout::for_device());               // at start-up (or --menu-layout)
//   button.set_custom_minimum_size(MenuLayout::target_size({280, 50}));   // 280 × 50 on a desktop
//   style.size = MenuLayout::text_size(16);                  // 16 on a desktop, larger on a phone
//   if (MenuLayout::is_phone()) ...                          // a screen's own phone arrangement
//   MenuLayout::wrap_column(column);                         // a long column of buttons wraps
//
// On the desktop every helper gives back what it was handed, so the desktop screens stay as
// they were drawn. A phone on its side (844 × 390 CSS px) shows the 1280 × 720 picture at 0.54
// of its size: a target of 84 px is 45 CSS px there, the floor of finger targets, and text at
// 32 px has capitals 17 px high, 9 CSS px.
//
// Contents: layouts · metrics · the layout in use and its helpers
#include <optional>
#include <string_view>

#include "engine/math/vec2.h"

namespace engine {
class BoxContainer;
}

namespace skyrend {

/// The layouts of the menus.
enum class MenuLayoutKind { desktop, phone };

/// What a layout asks of the menus, in pixels of the 1280 × 720 picture.
struct MenuMetrics {
    double min_target = 0.0;        ///< least width and height of anything pressed (0: none)
    int min_text_size = 0;          ///< least font size of any menu text (0: none)
    double max_column_height = 0.0;  ///< a column of controls taller than this wraps (0: never)
    double max_titled_column_height = 0.0;  ///< the same, for a column under a screen's title
    double column_wrap_gap = 0.0;   ///< between the wrapped columns
    engine::Vec2 slider_grabber{16.0, 24.0};  ///< a volume slider's handle
};

/// The desktop's sizes: nothing raised, nothing wrapped.
inline constexpr MenuMetrics DESKTOP_MENU_METRICS{};
/// A phone's sizes.
inline constexpr MenuMetrics PHONE_MENU_METRICS{
    .min_target = 84.0,
    .min_text_size = 32,
    .max_column_height = 560.0,
    .max_titled_column_height = 420.0,
    .column_wrap_gap = 24.0,
    .slider_grabber = {36.0, 64.0},
};

/// A screen's own size that differs between the layouts, written once beside its desktop value:
///
///   constexpr ByLayout<double> CREDITS_WIDTH{.desktop = 560.0, .phone = 1100.0};
///   text.set_custom_minimum_size({CREDITS_WIDTH(), 0.0});
template <class T>
struct ByLayout {
    T desktop;
    T phone;
    /// The value for the layout in use.
    T operator()() const;
};

/// The process-wide layout of the menus. Screens read it when they are built.
class MenuLayout {
public:
    MenuLayout() = delete;

    /// The layout in use (the desktop's until set).
    static MenuLayoutKind kind();
    /// Chooses the layout for the screens built from now on.
    static void set(MenuLayoutKind kind);
    /// Back to the desktop layout (tests).
    static void reset() { set(MenuLayoutKind::desktop); }
    static bool is_phone() { return kind() == MenuLayoutKind::phone; }
    /// The sizes of the layout in use.
    static const MenuMetrics& metrics();

    /// The layout that suits this device: a phone's wherever a finger is the main pointer
    /// (phones and tablets, native or in a browser), the desktop's elsewhere.
    static MenuLayoutKind for_device();
    /// "desktop" or "phone" (the --menu-layout option); nullopt for anything else.
    static std::optional<MenuLayoutKind> parse(std::string_view name);

    /// A font size for menu text: `size`, raised to the layout's least.
    static int text_size(int size);
    /// A pressed control's minimum size: each side of `size` raised to the layout's least.
    static engine::Vec2 target_size(engine::Vec2 size);
    /// Lets a column (or row) of controls wrap into lines side by side when it grows taller
    /// than the layout allows (less under a title); nothing on the desktop.
    static void wrap_column(engine::BoxContainer& column, bool under_title = false);
};

template <class T>
T ByLayout<T>::operator()() const {
    return MenuLayout::is_phone() ? phone : desktop;
}

}  // namespace skyrend
