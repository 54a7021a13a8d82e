# Writes a C++ source holding a file's bytes, for data the binary must carry with it.
#   cmake -DINPUT=file -DOUTPUT=source.cpp -DNAMESPACE=engine -DFUNCTION=builtin_font_bytes -P embed_file.cmake
# The source defines `std::span<const std::uint8_t> NAMESPACE::FUNCTION()`.
file(READ "${INPUT}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n    " _bytes "${_bytes}")
get_filename_component(_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from ${_name} by tools/embed_file.cmake: do not edit.
#include <cstdint>
#include <span>

namespace ${NAMESPACE} {

namespace {
const std::uint8_t BYTES[] = {
    ${_bytes}
};
}  // namespace

std::span<const std::uint8_t> ${FUNCTION}() { return BYTES; }

}  // namespace ${NAMESPACE}
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
