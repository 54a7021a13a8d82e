// layering SOURCE_ROOT: checks that every `#include "..."` of the source tree keeps to its floor.
// Prints each broken include as file:line with the rule it breaks and exits 1; exits 2 when the
// tree cannot be read.
#include <exception>
#include <iostream>

#include "tests/layering/layering_rules.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: layering SOURCE_ROOT\n";
        return 2;
    }
    try {
        const auto violations = skyrend::layering::check_tree(argv[1]);
        for (const auto& violation : violations) std::cout << skyrend::layering::describe(violation) << "\n";
        if (!violations.empty()) {
            std::cout << violations.size() << " include(s) break the floors\n";
            return 1;
        }
        std::cout << "every include keeps to its floor\n";
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "layering: " << error.what() << "\n";
        return 2;
    }
}
