#pragma once
// What the browser build's standard library (emscripten 3.1's libc++) still lacks of C++17/20's
// <charconv>: from_chars and to_chars for floating-point numbers. The web build includes this
// before every source file (web_dependencies.cmake), so the code stays as the desktop has it.
//
// from_chars reads what the standard's "general" format reads (no leading blanks or '+', no hex);
// to_chars writes the shortest text that reads back as the same number.
#include <version>

#if !defined(__cpp_lib_to_chars) && defined(__cplusplus)
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <system_error>

namespace std {

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    const char* start = first;
    if (start != last && *start == '-') ++start;
    if (start == last || !(*start == '.' || (*start >= '0' && *start <= '9') || *start == 'i' || *start == 'I' ||
                           *start == 'n' || *start == 'N'))
        return {first, errc::invalid_argument};
    // A hex prefix is not part of the general format: "0x1" reads as 0, stopping at the x.
    if (last - start >= 2 && start[0] == '0' && (start[1] == 'x' || start[1] == 'X')) last = start + 1;
    char buffer[128];
    const size_t length = static_cast<size_t>(last - first);
    if (length >= sizeof buffer) return {first, errc::invalid_argument};
    memcpy(buffer, first, length);
    buffer[length] = '\0';
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    char* end = nullptr;
    errno = 0;
    const double parsed = strtod_l(buffer, &end, c_locale);
    if (end == buffer) return {first, errc::invalid_argument};
    if (errno == ERANGE) return {first + (end - buffer), errc::result_out_of_range};
    value = parsed;
    return {first + (end - buffer), errc{}};
}

inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format format = chars_format::general) {
    double wide = 0.0;
    const auto result = from_chars(first, last, wide, format);
    if (result.ec == errc{}) value = static_cast<float>(wide);
    return result;
}

inline to_chars_result to_chars(char* first, char* last, double value) {
    char buffer[64];
    int written = 0;
    for (int precision = 1; precision <= 17; ++precision) {
        written = snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (strtod(buffer, nullptr) == value) break;
    }
    if (written < 0 || written > last - first) return {last, errc::value_too_large};
    memcpy(first, buffer, static_cast<size_t>(written));
    return {first + written, errc{}};
}

inline to_chars_result to_chars(char* first, char* last, float value) {
    return to_chars(first, last, static_cast<double>(value));
}

}  // namespace std
#endif
