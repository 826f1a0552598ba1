// Problem F's model for the tests: a grid, its text as "f.in", and the closure count by the
// obvious fixed-point loop (fill the fourth cell of any block with three, until none is left).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "harness.hpp"
#include "rng.hpp"

struct Grid {
    int32_t n = 0, m = 0;
    std::vector<std::string> rows;          // '#' filled, '.' empty

    // "N M" and then the rows, one per line, as problem F reads it.
    std::string text() const {
        std::string s = std::to_string(n) + " " + std::to_string(m) + "\n";
        for (const std::string& row : rows) s += row + "\n";
        return s;
    }
    int32_t filled() const {
        int32_t count = 0;
        for (const std::string& row : rows)
            for (char c : row) count += c == '#';
        return count;
    }
};

inline Grid make_grid(const std::vector<std::string>& rows) {
    Grid g;
    g.n = static_cast<int32_t>(rows.size());
    g.m = rows.empty() ? 0 : static_cast<int32_t>(rows[0].size());
    g.rows = rows;
    return g;
}

// Size from 1..max_side each, then every cell filled with the given chance: the generator
// of `pset gen f` (tools/problems/grid_closure.cpp), so that both draw the same grids.
inline Grid random_grid(Rng& rng, int32_t max_side, int32_t percent_filled) {
    const std::vector<std::string> lines =
        tokens_of(generated(rng, "F", {{"max-side", max_side}, {"fill", percent_filled}}));
    return make_grid(std::vector<std::string>(lines.begin() + 2, lines.end()));
}

// The grid closed under the rule.
inline Grid closed(Grid g) {
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t i = 0; i + 1 < g.n; ++i)
            for (int32_t j = 0; j + 1 < g.m; ++j) {
                char* cells[4] = {&g.rows[i][j], &g.rows[i][j + 1], &g.rows[i + 1][j],
                                  &g.rows[i + 1][j + 1]};
                int32_t count = 0;
                for (char* c : cells) count += *c == '#';
                if (count == 3) {
                    for (char* c : cells) *c = '#';
                    changed = true;
                }
            }
    }
    return g;
}

inline int32_t closure_count(const Grid& g) { return closed(g).filled(); }
