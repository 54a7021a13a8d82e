#include "engine/core/random.h"

namespace engine {

namespace {
struct SeedSource {
    bool fixed = false;
    std::mt19937_64 sequence{std::random_device{}()};
};
SeedSource& source() {
    static SeedSource s;
    return s;
}
}  // namespace

std::uint64_t Rng::next_seed() { return source().sequence(); }

void Rng::set_global_seed(std::uint64_t seed) {
    Rng& g = global();  // constructed before the reseed, so its own first draw does not shift the sequence
    source().fixed = true;
    source().sequence.seed(seed);
    g.seed(source().sequence());
}

Rng& Rng::global() {
    static Rng g(next_seed());
    return g;
}

}  // namespace engine
