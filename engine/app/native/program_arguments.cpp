// POSIX: the arguments are the bytes the program was given.
#include "engine/app/command_line.h"

namespace engine {

std::vector<std::string> program_arguments(int argc, char** argv) {
    if (argc <= 1 || argv == nullptr) return {};
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace engine
