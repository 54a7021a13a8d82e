// The game's executable. (The real main loop arrives with the engine's app module.)
#include <cstdio>

int main() {
    std::puts("Korvania: Skyrend");
    return 0;
}
