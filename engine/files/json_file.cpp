#include "engine/files/json_file.h"

#include "engine/files/file_io.h"

namespace engine {

std::optional<nlohmann::json> parse_json(std::string_view text) {
    nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::string to_json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<nlohmann::json> read_json_file(std::string_view path) {
    const auto text = read_text_file(path);
    if (!text) return std::nullopt;
    return parse_json(*text);
}

bool write_json_file(std::string_view path, const nlohmann::json& value) {
    return write_text_file(path, to_json_text(value) + "\n");
}

}  // namespace engine
