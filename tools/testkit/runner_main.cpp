// pset_runner: the helper behind run_through_helper (runner.hpp). A small process of its
// own, started fresh, that forks the runs it is asked for, so that their peak memory is
// theirs and not that of the process that asked.
//
// `pset_runner --calibrate` does a fixed piece of work instead and prints its checksum: run
// as a program on two machines, its CPU times are their ratio of speed. It computes, as a
// solution does, and starts almost nothing, so that the ratio is that of the work and not of
// starting a process (a run of a millisecond measures mostly the kernel's exec).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "runner.hpp"

namespace {

// About 0.06 s on a current machine: a table of 4 MiB updated at random places (past the
// first caches), each step a few multiplications that depend on the last.
int calibrate() {
    constexpr uint32_t kCells = 1u << 20;
    constexpr uint32_t kSteps = 12u << 20;
    std::vector<uint32_t> table(kCells);
    uint64_t x = 88172645463325252ull;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < kSteps; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        uint32_t& cell = table[x & (kCells - 1)];
        cell = cell * 2654435761u + static_cast<uint32_t>(x >> 32) + sum;
        sum = sum * 31u + cell;
    }
    std::printf("%u\n", static_cast<unsigned>(sum));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--calibrate") == 0) return calibrate();
    if (argc > 1) {
        std::fprintf(stderr, "pset_runner: unknown argument %s (none, or --calibrate)\n", argv[1]);
        return 1;
    }
    return serve_runs();
}
