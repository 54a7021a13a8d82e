#include "game/systems/menu_layout.h"

#include <algorithm>

#include "engine/platform/platform.h"
#include "engine/ui/containers.h"

namespace skyrend {

namespace {
MenuLayoutKind g_kind = MenuLayoutKind::desktop;
}  // namespace

MenuLayoutKind MenuLayout::kind() { return g_kind; }

void MenuLayout::set(MenuLayoutKind kind) { g_kind = kind; }

const MenuMetrics& MenuLayout::metrics() { return is_phone() ? PHONE_MENU_METRICS : DESKTOP_MENU_METRICS; }

MenuLayoutKind MenuLayout::for_device() {
    // Phones and tablets alike: a tablet shows the 1280 × 720 picture at 0.64 of its size when
    // upright, where the desktop's buttons and markers come out too small for a finger.
    return engine::is_mobile_platform() ? MenuLayoutKind::phone : MenuLayoutKind::desktop;
}

std::optional<MenuLayoutKind> MenuLayout::parse(std::string_view name) {
    if (name == "desktop") return MenuLayoutKind::desktop;
    if (name == "phone") return MenuLayoutKind::phone;
    return std::nullopt;
}

int MenuLayout::text_size(int size) { return std::max(size, metrics().min_text_size); }

engine::Vec2 MenuLayout::target_size(engine::Vec2 size) {
    const double least = metrics().min_target;
    return {std::max(size.x, least), std::max(size.y, least)};
}

void MenuLayout::wrap_column(engine::BoxContainer& column, bool under_title) {
    const MenuMetrics& m = metrics();
    column.set_wrap(under_title ? m.max_titled_column_height : m.max_column_height, m.column_wrap_gap);
}

}  // namespace skyrend
