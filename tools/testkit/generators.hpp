// Random tests for every problem, one generator each, shared by the test suite and
// `pset gen`. A generator takes its options and an Rng and returns the bytes of one input
// file; the same options and seed give the same bytes on every machine and compiler (only
// Rng and integer arithmetic, no standard distributions). Every test stays inside the
// problem's contract as the fast solvers share it (the small-table solvers of F excepted);
// check_* says why some options would leave it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "rng.hpp"

namespace gen {

// Problem F: "N M", then N rows of M cells, '#' filled and '.' empty.
struct GridOptions {
    int32_t rows = 0;                        // 0: drawn from 1..max_side
    int32_t cols = 0;                        // 0: drawn from 1..max_side
    int32_t max_side = 8;
    int32_t percent_filled = 60;
    int32_t cascade = 0;                     // >0: a cascade of this many rows (needs rows and cols)
};
constexpr int32_t kGridMaxSide = 999;        // f_queue's table, the smallest of the fast solvers

struct GridCells {
    int32_t n = 0, m = 0;
    std::vector<std::string> rows;           // '#' filled, '.' empty
};

// Draws the size (rows, then columns, where not fixed) and then every cell in row-major order.
GridCells grid_cells(Rng& rng, const GridOptions& options);
std::string grid_text(const GridCells& cells);
std::string grid_test(Rng& rng, const GridOptions& options);

// Problem I: "n", the sign string as one word, "A B" (unit cost and segment surcharge).
struct SignOptions {
    int32_t length = 0;                      // 0: drawn from 1..max_length
    int32_t max_length = 12;
    int32_t percent_minus = 50;
    int64_t min_cost = 0;                    // both costs are drawn from min_cost..max_cost
    int64_t max_cost = 10;
};
constexpr int32_t kSignMaxLength = 1000000;  // the prefix tables of i_split_a

std::string sign_test(Rng& rng, const SignOptions& options);

// Problem C: "n" and n values that split into hundred groups (unless a leftover is asked for).
struct GroupOptions {
    int32_t groups = 0;                      // 0: drawn from 1..4 (ignored when values is set)
    int32_t max_parts = 4;                   // values per group: drawn from 1..max_parts
    int32_t values = 0;                      // >0: exactly this many values in hundred groups
    int32_t zeros = 0;                       // extra values 0
    int32_t leftover = 0;                    // 1..99: one more value, so that no split exists
};
constexpr int32_t kGroupMaxValues = 127;     // the tables of c_rounds

std::string group_test(Rng& rng, const GroupOptions& options);

// Problem H: one command per line, "print x" or "jump a b" with 1 <= a <= own position.
struct CommandOptions {
    int32_t commands = 0;                    // 0: drawn from 1..max_commands
    int32_t max_commands = 12;
    int32_t percent_jumps = 40;
    int32_t min_print = 0, max_print = 9;
    int32_t min_repeat = 0, max_repeat = 9;
};
constexpr int32_t kCommandMax = 199999;      // the command table of h_stream

std::string command_test(Rng& rng, const CommandOptions& options);

// Problem A: "hit1 health1 hit2 health2".
struct DuelOptions {
    int32_t max_hit = 10;                    // hits from 0..max_hit, never both 0
    int32_t min_health = 1, max_health = 100;
    bool longest = false;                    // the longest duel: 2^31 - 1 rounds
};

std::string duel_test(Rng& rng, const DuelOptions& options);

// Problem D: six integers x1 .. x6.
struct FormulaOptions {
    int32_t max_value = 20;                  // every value from -max_value..max_value
    bool largest = false;                    // x2 = 46340, x4 = 23169: the largest square
};
constexpr int32_t kFormulaMaxValue = 23170;  // 2 * x4 * |x5 - x3| stays in 32 bits

std::string formula_test(Rng& rng, const FormulaOptions& options);

// Problem G: "L" and a text word of L characters.
struct TextOptions {
    int32_t length = -1;                     // -1: drawn from 0..max_length
    int32_t max_length = 60;
    int32_t letters = 26;                    // the text uses the first `letters` letters
    int32_t percent_other = 0;               // characters outside a..z ('A', '0', '#', ...)
    bool alphabet_first = false;             // begin with a..z, so that the answer is a pair
    bool pairs_at_end = false;               // every pair but zz at the end (needs a length >= 2024)
};
constexpr int32_t kTextMaxLength = 1000000;

std::string text_test(Rng& rng, const TextOptions& options);

// Empty when the options keep the tests inside the contract, else what is wrong.
std::string check_grid(const GridOptions& options);
std::string check_sign(const SignOptions& options);
std::string check_group(const GroupOptions& options);
std::string check_command(const CommandOptions& options);
std::string check_duel(const DuelOptions& options);
std::string check_formula(const FormulaOptions& options);
std::string check_text(const TextOptions& options);

}  // namespace gen
