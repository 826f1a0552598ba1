// A small seeded generator (splitmix64) that gives the same numbers on every compiler and
// machine; the standard library's distributions are implementation-defined, so none is used.
#pragma once
#include <cstdint>

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A number in [lo, hi], both included; lo <= hi.
    int64_t range(int64_t lo, int64_t hi) {
        const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo) + 1;
        const uint64_t offset = span == 0 ? next() : next() % span;
        return static_cast<int64_t>(static_cast<uint64_t>(lo) + offset);
    }

    // True with probability percent / 100.
    bool chance(int32_t percent) { return range(0, 99) < percent; }

private:
    uint64_t state_;
};
