// f_sweep_small: answers problem F (fill the fourth cell of every 2x2 block with three filled
// cells until none is left, then count the filled cells) by the repeated sweeps of
// f_sweep_a, over a table of 100 x 100: each sweep completes the first completable block
// in row-major order, until a sweep completes nothing.
// Differs from the other sweep solvers in the filled character: "." is filled and "#" (or
// anything else) empty, so it writes the closure count of the grid's "." cells.
// It refuses a number past the 32-bit range, and an answer it cannot write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

static int32_t N, M;
static int32_t grid[100][100];          // 1 filled, 0 empty; rows >= N, columns >= M stay 0

// The block count of the block anchored at (i, j); callers keep its four cells in the table.
static int32_t block_sum(int32_t i, int32_t j) {
    return grid[i][j] + grid[i + 1][j] + grid[i][j + 1] + grid[i + 1][j + 1];
}

static int refuse(const std::string& why) {
    std::fprintf(stderr, "f_sweep_small: %s\n", why.c_str());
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

int main() {
    if (!std::freopen("f.in", "r", stdin)) return refuse("cannot open f.in");
    if (!std::freopen("f.out", "w", stdout)) return refuse("cannot create f.out");
    read_integer(std::cin, N);
    read_integer(std::cin, M);
    if (N > 100) return refuse(std::to_string(N) + " rows exceed the table of 100");
    if (M > 100) return refuse(std::to_string(M) + " columns exceed the table of 100");

    // One stream of cell characters, cut into rows of M; a missing character leaves its
    // cell empty.
    char cell = 0;
    for (int32_t i = 0; i < N; ++i)
        for (int32_t j = 0; j < M; ++j)
            if (std::cin >> cell && cell == '.') grid[i][j] = 1;   // "." is the filled cell

    if (N >= 2) {
        bool completed;
        do {
            completed = false;
            // The whole sweep runs, also after its one completion.
            for (int32_t i = 0; i + 1 < N; ++i)
                for (int32_t j = 0; j + 1 < M; ++j)
                    if (block_sum(i, j) == 3 && !completed) {
                        grid[i][j] = grid[i + 1][j] = grid[i][j + 1] = grid[i + 1][j + 1] = 1;
                        completed = true;
                    }
        } while (completed);
    }

    int32_t sum = 0;
    for (int32_t i = 0; i < N; ++i)
        for (int32_t j = 0; j < M; ++j) sum += grid[i][j];
    std::cout << sum << std::endl;
    if (!std::cout.flush()) return refuse("cannot write f.out");
    return 0;
}
