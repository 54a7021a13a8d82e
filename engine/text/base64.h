// Standard base64 (RFC 4648's alphabet, with its padding): how a replay travels inside the JSON
// of a submission and of replay.php's answer, on the game's side and on the service's.
//
//   const std::string text = engine::encode_base64(bytes);
//   if (auto back = engine::decode_base64(text)) use(*back);   // none for anything but base64
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

std::string encode_base64(std::string_view bytes);
/// The bytes of a padded base64 text; none for a length that is not a multiple of 4, a character
/// outside the alphabet, or padding anywhere but at the very end.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace engine
