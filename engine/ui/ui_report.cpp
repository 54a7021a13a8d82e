/*
 * Walks the node tree and records the controls that can be pressed and the texts that can be read,
 * with their measured rectangles. visit() does the work depth first, parents before children, and
 * leaves out hidden branches whole; one control can add both a target and a text item.
 * report_visible_ui() starts the walk at the root, and ui_report_json() sorts its result into two
 * JSON arrays, keeping the order within each.
 */
#include "engine/ui/ui_report.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "engine/core/node2d.h"
#include "engine/core/scene_tree.h"
#include "engine/render/font.h"
#include "engine/render/text.h"
#include "engine/ui/button.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_field.h"

namespace engine {

namespace {

constexpr double FADED_OUT_ALPHA = 0.05;

bool faded_out(const Node2D& item) {
    // self_modulate counts for the item alone, while modulate is multiplied in from the item and
    // its Node2D ancestors. Two modulates of 0.2 make 0.04, which counts as faded out.
    double alpha = item.self_modulate().a;
    for (const Node* n = &item; n != nullptr; n = n->parent())
        if (const auto* drawn = dynamic_cast<const Node2D*>(n)) alpha *= drawn->modulate().a;
    return alpha <= FADED_OUT_ALPHA;
}

std::string path_of(const Node& node, const Node* top) {
    std::string path;
    // Climbs from the node and puts each name in front, stopping before top, whose name is left
    // out. With a null top the path begins at the root.
    for (const Node* n = &node; n != nullptr && n != top; n = n->parent())
        path = path.empty() ? n->name() : n->name() + "/" + path;
    return path;
}

double cap_height_of(const TextStyle& style) {
    const FontRef font = font_or_default(style.font);
    return font ? font->cap_height(style.size) : 0.0;
}

bool inside(const Control& control, const Control* top) {
    // Climbs from top towards the root, so a control counts as containing itself and its
    // descendants. A null top gives false.
    for (const Node* n = top; n != nullptr; n = n->parent())
        if (n == &control) return true;
    return false;
}

void visit(Node& node, const Node* scene_top, const Gui* gui, std::vector<UiReportItem>& out) {
    auto* control = dynamic_cast<Control*>(&node);
    // Returning here skips the children too, so nothing below a hidden node is reported.
    if (const auto* drawn = dynamic_cast<const Node2D*>(&node); drawn != nullptr && !drawn->visible()) return;
    if (const auto* layer = dynamic_cast<const CanvasLayer*>(&node); layer != nullptr && !layer->visible()) return;
    if (control != nullptr && control->is_visible_in_tree() && !faded_out(*control)) {
        const Rect2 rect = control->global_rect();
        // An empty rectangle only keeps the control itself out of the report; its children are
        // still visited.
        const bool sized = rect.size.x > 0.0 && rect.size.y > 0.0;
        const auto* button = dynamic_cast<const Button*>(control);
        const bool pressed_by_finger = button != nullptr || dynamic_cast<const Slider*>(control) != nullptr ||
                                       dynamic_cast<const TextField*>(control) != nullptr;
        if (sized && pressed_by_finger) {
            UiReportItem item;
            item.kind = UiReportItem::Kind::target;
            item.path = path_of(node, scene_top);
            item.rect = rect;
            // A child lying over the centre, such as a label inside a button, still counts as
            // reaching the control. Without a Gui the item keeps its default, reachable.
            if (gui != nullptr) item.reachable = inside(*control, gui->control_at(rect.position + rect.size * 0.5));
            if (button != nullptr) {
                item.text = button->text();
                if (!item.text.empty()) item.text_height = cap_height_of(control->resolve_text_style(button->text_style()));
            }
            out.push_back(item);
        }
        // Separate from the target above, so a button with a caption yields two items with the
        // same path and rectangle.
        UiReportItem text;
        text.path = path_of(node, scene_top);
        text.rect = rect;
        bool has_text = false;
        if (const auto* label = dynamic_cast<const Label*>(control); label != nullptr && !label->text().empty()) {
            const TextStyle style = label->text_style();
            text.text = label->text();
            text.text_height = cap_height_of(style);
            double widest = 0.0;
            for (const std::string& line : label->lines()) widest = std::max(widest, measure_text(line, style).x);
            const double tall = label->line_height() * static_cast<double>(label->lines().size());
            // One pixel of extra width is tolerated. Height counts only when the label clips, with
            // half a line to spare: three 20 px lines in a 45 px box are cut off because 60 > 55,
            // but in a 50 px box they are not.
            text.cut_off = widest > rect.size.x + 1.0 || (label->clip_text() && tall > rect.size.y + label->line_height() * 0.5);
            has_text = true;
        } else if (button != nullptr && !button->text().empty()) {
            const TextStyle style = control->resolve_text_style(button->text_style());
            text.text = button->text();
            text.text_height = cap_height_of(style);
            text.cut_off = measure_text(button->text(), style).x > rect.size.x + 1.0;
            has_text = true;
        } else if (const auto* field = dynamic_cast<const TextField*>(control)) {
            // An empty field reports its placeholder, since that is what it shows. cut_off stays
            // false for fields and rich text, which are not measured here.
            text.text = field->text().empty() ? field->placeholder() : field->text();
            text.text_height = cap_height_of(control->resolve_text_style(field->text_style()));
            has_text = !text.text.empty();
        } else if (const auto* rich = dynamic_cast<const RichText*>(control); rich != nullptr && !rich->text().empty()) {
            text.text = rich->plain_text();
            text.text_height = cap_height_of(control->resolve_text_style(rich->style()));
            has_text = true;
        }
        if (sized && has_text) out.push_back(std::move(text));
    } else if (control != nullptr) {
        return;  // hidden or faded out, with everything in it
    }
    // Reached by plain nodes that are not controls as well, so controls nested under them are
    // found.
    for (const auto& child : node.children()) visit(*child, scene_top, gui, out);
}

void append_escaped(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // Unsigned, because bytes from 0x80 up could be negative as char and be taken for control
        // characters. They are copied unchanged, which keeps UTF-8 text whole.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", u);
            out += code;
        } else {
            out += c;
        }
    }
    out += '"';
}

void append_number(std::string& out, const char* key, double value) {
    char text[64];
    // Writes the comma first, so a member must already stand before it: "x" with 12.5 becomes
    // ,"x":12.50. The key is not escaped and must be plain text.
    std::snprintf(text, sizeof text, ",\"%s\":%.2f", key, value);
    out += text;
}

}  // namespace

std::vector<UiReportItem> report_visible_ui(SceneTree& tree) {
    std::vector<UiReportItem> out;
    // Passing the scene's parent as the stopping point makes paths begin with the scene's own
    // name. Without a current scene they begin at the root.
    visit(tree.root(), tree.current_scene() != nullptr ? tree.current_scene()->parent() : nullptr, Gui::of(&tree), out);
    return out;
}

std::string ui_report_json(SceneTree& tree) {
    std::string targets, texts;
    for (const UiReportItem& item : report_visible_ui(tree)) {
        // A reference, so the appends below go straight into the array this item belongs to.
        std::string& into = item.kind == UiReportItem::Kind::target ? targets : texts;
        // Each array takes its comma from its own contents, as targets and texts arrive mixed.
        into += into.empty() ? "{\"path\":" : ",{\"path\":";
        append_escaped(into, item.path);
        into += ",\"text\":";
        append_escaped(into, item.text);
        append_number(into, "x", item.rect.position.x);
        append_number(into, "y", item.rect.position.y);
        append_number(into, "width", item.rect.size.x);
        append_number(into, "height", item.rect.size.y);
        append_number(into, "text_height", item.text_height);
        // Both kinds carry text_height; only the last member differs.
        into += item.kind == UiReportItem::Kind::target ? (item.reachable ? ",\"reachable\":true}" : ",\"reachable\":false}")
                                                        : (item.cut_off ? ",\"cut_off\":true}" : ",\"cut_off\":false}");
    }
    return "{\"targets\":[" + targets + "],\"texts\":[" + texts + "]}";
}

}  // namespace engine
