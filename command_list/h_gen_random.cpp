// h_gen_random: writes a pseudo-random command list for problem H to standard output, one
// command per line: in print mode print values 0 ... 9999, in jump mode jumps whose target
// line (i * r / 32767 + 1 for the line of index i) never passes the line's own position.
// Its draws come from its own 15-bit generator, so every run writes the same lines.
#include <cstdint>
#include <cstdio>

// rand as the classic 32-bit runtimes have it: a linear congruential generator that
// starts from 1 and returns bits 16 to 30 of its state, 0 to 32767, never seeded.
static uint32_t rand_state = 1;

static int32_t rand15() {
    rand_state = rand_state * 214013u + 2531011u;
    return static_cast<int32_t>((rand_state >> 16) & 0x7FFFu);
}

int main(int argc, char** argv) {
    if (argc < 3) return std::puts("required argument: print / jump");
    int32_t count = 100000;                 // kept when the argument is not a number
    std::sscanf(argv[2], "%d", &count);

    if (argv[1][0] == 'p') {
        for (int32_t i = 0; i < count; ++i) std::printf("print %d\n", rand15() % 10000);
    } else {
        for (int32_t i = 0; i < count; ++i) {
            const int32_t r1 = rand15();    // the repeat count, drawn first
            const int32_t r2 = rand15();    // the target line, drawn second
            // i * r2 passes 2^31 for long lists: formed in 64 bits.
            const int32_t target = static_cast<int32_t>(static_cast<int64_t>(i) * r2 / 32767 + 1);
            std::printf("jump %d %d\n", target, r1 % 10000);
        }
    }
    return 0;
}
