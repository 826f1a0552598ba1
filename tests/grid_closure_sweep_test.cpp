// Problem F, the sweep solvers: f_sweep_a, f_sweep_b, f_sweep_e, f_sweep_small, f_sweep_c
// and f_sweep_d.
#include "grid_model.hpp"
#include "harness.hpp"

#include <string>
#include <vector>

namespace {

const char* const kSweeps[] = {"f_sweep_a", "f_sweep_b",     "f_sweep_e",
                               "f_sweep_small", "f_sweep_c", "f_sweep_d"};

// The models of the variants' own rules, next to closure_count of grid_model.hpp.

// f_sweep_b takes the first number as its column count: the same cell characters, cut
// into rows of n.
Grid as_f_sweep_b_reads(const Grid& g) {
    std::string cells;
    for (const std::string& row : g.rows) cells += row;
    Grid t;
    t.n = g.m;
    t.m = g.n;
    for (int32_t i = 0; i < t.n; ++i) t.rows.push_back(cells.substr(i * t.m, t.m));
    return t;
}

// f_sweep_small fills the "." cells.
Grid as_f_sweep_small_reads(Grid g) {
    for (std::string& row : g.rows)
        for (char& c : row) c = c == '.' ? '#' : '.';
    return g;
}

// f_sweep_d: the input count plus the tiles (even row, even column) with three filled cells.
int32_t tile_count(const Grid& g) {
    int32_t count = g.filled();
    for (int32_t i = 0; i + 1 < g.n; i += 2)
        for (int32_t j = 0; j + 1 < g.m; j += 2) {
            const int32_t s = (g.rows[i][j] == '#') + (g.rows[i][j + 1] == '#') +
                              (g.rows[i + 1][j] == '#') + (g.rows[i + 1][j + 1] == '#');
            count += s == 3;
        }
    return count;
}

struct Case {
    const char* name;
    std::string input;
    int32_t a, b, e, small, c, d;           // the answers, in the order of kSweeps
};

const Case kCases[] = {
    {"an empty file: both dimensions stay 0", "", 0, 0, 0, 0, 0, 0},
    {"no rows", "0 5\n", 0, 0, 0, 0, 0, 0},
    {"a negative dimension is an empty grid", "-3 4\n####\n", 0, 0, 0, 0, 0, 0},
    {"one cell", "1 1\n#\n", 1, 1, 1, 0, 1, 1},
    {"one row has no block", "1 4\n#.##\n", 3, 3, 3, 1, 3, 3},
    {"one column has no block", "4 1\n#\n#\n.\n#\n", 3, 3, 3, 1, 3, 3},
    {"no filled cell", "3 3\n...\n...\n...\n", 0, 0, 0, 9, 0, 0},
    {"every cell filled", "3 4\n####\n####\n####\n", 12, 12, 12, 0, 12, 12},
    {"three filled cells complete their block", "2 2\n##\n#.\n", 4, 4, 4, 1, 4, 4},
    {"one filled cell", "2 2\n#.\n..\n", 1, 1, 1, 4, 1, 1},
    {"the 3x3 cascade", "3 3\n##.\n#.#\n..#\n", 9, 9, 9, 5, 9, 6},
    {"2 rows of 3, or 3 rows of 2 for f_sweep_b", "2 3\n###\n#..\n", 6, 4, 6, 2, 6, 5},
    {"rows are cut from the character stream, not from the lines", "2 3\n##\n#\n#..\n",
     6, 4, 6, 2, 6, 5},
    {"a completable block that is no tile", "2 3\n.##\n..#\n", 4, 3, 4, 4, 4, 3},
    {"the last row of an odd grid belongs to no tile", "3 3\n...\n#..\n##.\n",
     4, 4, 4, 9, 4, 3},
    {"two completable blocks that share no cell", "2 5\n##.##\n#...#\n", 8, 7, 8, 6, 8, 7},
    {"two tiles complete, the closure goes on from them", "4 4\n##..\n#.#.\n..##\n..#.\n",
     16, 16, 16, 16, 16, 9},
    {"a missing cell character leaves its cell empty (#)", "2 2\n#", 1, 1, 1, 0, 1, 1},
    {"a missing cell character leaves its cell empty (.)", "2 2\n.", 0, 0, 0, 1, 0, 0},
    {"other characters are empty cells", "2 2\n#x\nxo\n", 1, 1, 1, 0, 1, 1},
};

TEST(GridClosureSweep, Cases) {
    for (const Case& c : kCases) {
        const int32_t answers[] = {c.a, c.b, c.e, c.small, c.c, c.d};
        for (size_t k = 0; k < std::size(kSweeps); ++k) {
            SCOPED_TRACE(std::string(c.name) + " / " + kSweeps[k]);
            expect_answer(run_program(kSweeps[k], "f", c.input), answer_bytes(kSweeps[k], std::to_string(answers[k])));
        }
    }
}

// A grid of side rows and side columns, empty but for the given cells.
Grid sparse_grid(int32_t side, char empty, char filled,
                 const std::vector<std::pair<int32_t, int32_t>>& cells) {
    Grid g = make_grid(std::vector<std::string>(side, std::string(side, empty)));
    for (const auto& [i, j] : cells) g.rows[i][j] = filled;
    return g;
}

TEST(GridClosureSweep, FullTables) {
    // The last block of the largest grid completes, so its far row and column are written.
    const Grid corner = sparse_grid(1000, '.', '#', {{998, 998}, {998, 999}, {999, 998}});
    for (const char* program : {"f_sweep_a", "f_sweep_b", "f_sweep_e", "f_sweep_c"}) {
        SCOPED_TRACE(program);
        expect_answer(run_program(program, "f", corner.text()), "4\n");
    }
    expect_answer(run_program("f_sweep_small", "f",
                              sparse_grid(100, '#', '.', {{98, 98}, {98, 99}, {99, 98}}).text()),
                  "4\n");
    expect_answer(run_program("f_sweep_d", "f",
                              sparse_grid(40, '.', '#', {{38, 38}, {38, 39}, {39, 38}}).text()),
                  "4\n");
    // In 39 rows the last tile row is 36: the block at (37, 37) is no tile.
    expect_answer(run_program("f_sweep_d", "f",
                              sparse_grid(39, '.', '#', {{37, 37}, {37, 38}, {38, 37}}).text()),
                  "3\n");
}

TEST(GridClosureSweep, FSweepBReadsTheColumnCountFirst) {
    // With the two numbers written the other way round, f_sweep_b sees the grid as it is.
    const Grid g = make_grid({"###", "#.."});
    expect_answer(run_program("f_sweep_b", "f", "3 2\n###\n#..\n"), answer_bytes("f_sweep_b", std::to_string(closure_count(g))));
    const RunResult r = run_program("f_sweep_b", "f", "1001 2\n");
    expect_refused(r, "f_sweep_b");
    EXPECT_EQ(r.err, "f_sweep_b: 1001 columns exceed the table of 1000\n");
}

// A run costs some 3 ms, but some 40 ms under AddressSanitizer (mostly its start-up), so the
// sanitizer build compares on fewer grids; the table and the full tables above already take
// every program to the edges of its table there.
constexpr int kRandomGrids = kSanitized ? 80 : 600;

TEST(GridClosureSweep, AgreesWithTheModelsOnRandomGrids) {
    Rng rng(20261220);
    for (int k = 0; k < kRandomGrids; ++k) {
        const Grid g = random_grid(rng, /*max_side=*/7, /*percent_filled=*/
                                   static_cast<int32_t>(rng.range(15, 85)));
        const int32_t closure = closure_count(g);
        const int32_t want[] = {closure,
                                closure_count(as_f_sweep_b_reads(g)),
                                closure,
                                closure_count(as_f_sweep_small_reads(g)),
                                closure,
                                tile_count(g)};
        for (size_t p = 0; p < std::size(kSweeps); ++p) {
            SCOPED_TRACE(std::string(kSweeps[p]) + " on\n" + g.text());
            expect_answer(run_program(kSweeps[p], "f", g.text()), answer_bytes(kSweeps[p], std::to_string(want[p])));
            if (HasFailure()) return;       // the first failing grid is enough
        }
    }
}

}  // namespace
