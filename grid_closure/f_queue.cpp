// f_queue: answers problem F (fill the fourth cell of every 2x2 block with three filled
// cells until none is left, then count the filled cells) with a first-in first-out queue of
// the cells it fills, over a table of the characters themselves with a border of zero bytes.
// A seeding scan fills, in each row, at most one empty cell that closes an L of three "#"
// around it; the queue loop then completes every block around each filled cell that has
// become completable. Because the scan stops at the first fill of a row, a block completable
// in the input whose empty cell lies further right in that row can stay open: the answer can
// fall short of the closure count. It writes the bare digits, with no line end.
// It refuses a number past the 32-bit range, and an answer it cannot write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <queue>
#include <string>
#include <utility>

static int32_t N, M;
// grid[i][j] holds the character read for cell (i, j), from 1; row and column 0, N + 1 and
// M + 1 keep the zero byte, so that every cell has its eight neighbours inside the table.
static char grid[1001][1001];
// Opened before main, in this order, and closed at exit in reverse; main flushes the answer
// itself, so that a failed write is seen and refused.
static std::ifstream input("f.in");
static std::ofstream output("f.out");
static std::queue<std::pair<int32_t, int32_t>> work_queue;   // filled cells, blocks unexamined

static int refuse(const std::string& why) {
    std::fprintf(stderr, "f_queue: %s\n", why.c_str());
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

static bool filled(int32_t i, int32_t j) { return grid[i][j] == '#'; }

// The other three cells of one of the four blocks of cell (i, j) all hold "#".
static bool closes_an_l(int32_t i, int32_t j) {
    return (filled(i - 1, j - 1) && filled(i - 1, j) && filled(i, j - 1)) ||   // up-left
           (filled(i - 1, j + 1) && filled(i - 1, j) && filled(i, j + 1)) ||   // up-right
           (filled(i + 1, j - 1) && filled(i + 1, j) && filled(i, j - 1)) ||   // down-left
           (filled(i + 1, j + 1) && filled(i + 1, j) && filled(i, j + 1));     // down-right
}

// Only "." is filled: a zero byte or any other character stays as it is.
static void fill_if_empty(int32_t i, int32_t j) {
    if (grid[i][j] == '.') {
        grid[i][j] = '#';
        work_queue.push({i, j});
    }
}

int main() {
    if (!input.is_open()) return refuse("cannot open f.in");
    if (!output.is_open()) return refuse("cannot create f.out");
    read_integer(input, N);
    read_integer(input, M);
    if (N > 999) return refuse(std::to_string(N) + " rows exceed the limit of 999");
    if (M > 999) return refuse(std::to_string(M) + " columns exceed the limit of 999");
    for (int32_t i = 1; i <= N; ++i)
        for (int32_t j = 1; j <= M; ++j) input >> grid[i][j];   // a failed read keeps the zero

    for (int32_t i = 1; i <= N; ++i)
        for (int32_t j = 1; j <= M; ++j)
            if (grid[i][j] == '.' && closes_an_l(i, j)) {
                fill_if_empty(i, j);
                break;                      // one cell per row at most
            }

    while (!work_queue.empty()) {
        const auto [x, y] = work_queue.front();
        for (int32_t a = x - 1; a <= x; ++a)
            for (int32_t b = y - 1; b <= y; ++b)
                if (filled(a, b) + filled(a, b + 1) + filled(a + 1, b) + filled(a + 1, b + 1) == 3) {
                    fill_if_empty(a, b);
                    fill_if_empty(a, b + 1);
                    fill_if_empty(a + 1, b);
                    fill_if_empty(a + 1, b + 1);
                }
        work_queue.pop();
    }

    int32_t count = 0;
    for (int32_t i = 1; i <= N; ++i)
        for (int32_t j = 1; j <= M; ++j) count += filled(i, j);
    output << count;                        // no line end
    if (!output.flush()) return refuse("cannot write f.out");
    return 0;
}
