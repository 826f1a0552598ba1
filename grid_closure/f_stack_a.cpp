// f_stack_a: answers problem F (fill the fourth cell of every 2x2 block with three filled
// cells until none is left, then count the filled cells) with a stack of candidate anchors.
// A first scan pushes every completable block of the input; the main loop pops anchors,
// fills their blocks and pushes the blocks around every cell it touches that have become
// completable. Writes the closure count.
// It refuses a number past the 32-bit range, and an answer it cannot write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

static int32_t N, M;
static int32_t grid[1000][1000];        // 1 filled, 0 empty; rows >= N, columns >= M stay 0
static std::vector<std::pair<int32_t, int32_t>> candidates;   // (row, column), used as a stack

static int refuse(const std::string& why) {
    std::fprintf(stderr, "f_stack_a: %s\n", why.c_str());
    return 1;
}

// Extracts one integer as >> does, into a variable that holds 0 before. Past the type's
// range >> fails and leaves the nearest limit in it: such a number is refused, and the
// program ends there.
template <typename Int>
static void read_integer(std::istream& in, Int& value) {
    in >> value;
    if (in.fail() && (value == std::numeric_limits<Int>::max() ||
                      value == std::numeric_limits<Int>::min()))
        std::exit(refuse("a number in f.in lies outside the " + std::to_string(8 * sizeof(Int)) +
                         "-bit range"));
}

static int32_t block_sum(int32_t i, int32_t j) {
    return grid[i][j] + grid[i + 1][j] + grid[i][j + 1] + grid[i + 1][j + 1];
}

// i + 1 < N rather than i < N - 1: N may be as low as -2^31.
static void push_if_completable(int32_t i, int32_t j) {
    if (i >= 0 && i + 1 < N && j >= 0 && j + 1 < M && block_sum(i, j) == 3)
        candidates.push_back({i, j});
}

static void push_blocks_of_cell(int32_t i, int32_t j) {
    push_if_completable(i - 1, j - 1);
    push_if_completable(i, j - 1);
    push_if_completable(i - 1, j);
    push_if_completable(i, j);
}

// The blocks around the cell are examined again even when nothing was filled.
static void fill_cell(int32_t i, int32_t j) {
    if (i >= 0 && i < N && j >= 0 && j < M && grid[i][j] == 0) grid[i][j] = 1;
    push_blocks_of_cell(i, j);
}

static void fill_block(int32_t i, int32_t j) {
    fill_cell(i, j);
    fill_cell(i + 1, j);
    fill_cell(i, j + 1);
    fill_cell(i + 1, j + 1);
}

int main() {
    if (!std::freopen("f.in", "r", stdin)) return refuse("cannot open f.in");
    if (!std::freopen("f.out", "w", stdout)) return refuse("cannot create f.out");
    read_integer(std::cin, N);
    read_integer(std::cin, M);
    if (N > 1000) return refuse(std::to_string(N) + " rows exceed the table of 1000");
    if (M > 1000) return refuse(std::to_string(M) + " columns exceed the table of 1000");
    for (int32_t i = 0; i < N; ++i)
        for (int32_t j = 0; j < M; ++j) {
            char c = 0;                     // stays 0 once the input has run out
            std::cin >> c;
            if (c == '#') grid[i][j] = 1;
        }

    for (int32_t i = 0; i + 1 < N; ++i)
        for (int32_t j = 0; j + 1 < M; ++j)
            if (block_sum(i, j) == 3) candidates.push_back({i, j});

    while (!candidates.empty()) {
        const auto [i, j] = candidates.back();
        candidates.pop_back();
        if (block_sum(i, j) != 0) fill_block(i, j);   // any count but 0, not only 3
    }

    int32_t sum = 0;
    for (int32_t i = 0; i < N; ++i)
        for (int32_t j = 0; j < M; ++j) sum += grid[i][j];
    std::cout << sum << std::endl;
    if (!std::cout.flush()) return refuse("cannot write f.out");
    return 0;
}
