// h_gen_worst: writes the worst-case command list for problem H to standard output:
// max_n / 2 print lines with the print value max_count, then jump lines to line 1 with the
// repeat count max_count up to max_n lines in all, so every jump counts the whole first
// half again and the answer grows with the product of the two halves.
#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) return std::puts("required 2 arguments: max_n, max_count");
    int32_t max_n = 100000, max_count = 10000;  // kept when an argument is not a number
    std::sscanf(argv[1], "%d", &max_n);
    std::sscanf(argv[2], "%d", &max_count);

    int32_t line = 0;
    while (line < max_n / 2) {
        std::printf("print %d\n", max_count);
        ++line;
    }
    while (line < max_n) {
        std::printf("jump %d %d\n", 1, max_count);
        ++line;
    }
    return 0;
}
