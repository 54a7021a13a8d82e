// Windows: the command line as the system keeps it (UTF-16), split by the system's own rules.
#include "engine/app/command_line.h"

#include <windows.h>
#include <shellapi.h>

namespace engine {

namespace {

std::string utf8_of(const wchar_t* text) {
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    out.pop_back();  // the terminating NUL the count included
    return out;
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        // Not expected; the narrow arguments are better than none.
        if (argc <= 1 || argv == nullptr) return {};
        return std::vector<std::string>(argv + 1, argv + argc);
    }
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(utf8_of(wide[i]));
    ::LocalFree(wide);
    return args;
}

}  // namespace engine
