// Problem F, grid_closure: "N M", then N rows of M cells, '#' filled and '.' empty.
#include <algorithm>
#include <cmath>
#include <memory>

#include "modules.hpp"
#include "text.hpp"

namespace problems {

namespace {

constexpr int64_t kSide = 999;               // f_queue's table, the smallest of the fast solvers

enum : size_t { kRows, kCols, kMaxSide, kFill, kCornerCascade, kCascade };

struct Grid {
    int64_t n = 0, m = 0;
    std::vector<std::string> rows;
};

std::string write(const Grid& g) {
    std::string s = std::to_string(g.n) + " " + std::to_string(g.m) + "\n";
    for (const std::string& row : g.rows) s += row + "\n";
    return s;
}

std::optional<Fault> read(const std::string& test, Grid& g) {
    std::vector<std::string_view> lines, f;
    if (auto fault = text::split_lines(test, lines)) return fault;
    if (lines.empty()) return Fault{0, "an empty file: no line \"N M\""};
    if (auto fault = text::fields(lines[0], 1, 2, "the two sides \"N M\"", f)) return fault;
    if (auto fault = text::integer_in(f[0], 1, "the row count N", 1, kSide, g.n)) return fault;
    if (auto fault = text::integer_in(f[1], 1, "the column count M", 1, kSide, g.m)) return fault;
    const int64_t rows = static_cast<int64_t>(lines.size()) - 1;
    if (rows != g.n)
        return Fault{rows < g.n ? 0 : g.n + 2, text::plural(rows, "row", "rows") + " after the first line, not " +
                                                   std::to_string(g.n)};
    g.rows.clear();
    for (int64_t i = 1; i <= g.n; ++i) {
        const std::string_view row = lines[static_cast<size_t>(i)];
        if (static_cast<int64_t>(row.size()) != g.m)
            return Fault{i + 1, text::plural(static_cast<int64_t>(row.size()), "cell", "cells") + ", not " +
                                    std::to_string(g.m)};
        if (const size_t bad = row.find_first_not_of("#."); bad != std::string_view::npos)
            return Fault{i + 1, "cell " + std::to_string(bad + 1) + " is neither '#' nor '.'"};
        g.rows.emplace_back(row);
    }
    return std::nullopt;
}

// Cuts of rows and of columns, the most cells first; then single cells emptied.
Steps smaller_grids(const Grid& grid) {
    struct Step {
        char kind;                           // 'r': rows from..to-1, 'c': columns, 'e': cell (from, to)
        int64_t from, to, removed;
    };
    std::vector<Step> steps;
    for (const auto& [from, length] : text::sequence_cuts(grid.n, 1))
        steps.push_back({'r', from, from + length, length * grid.m});
    for (const auto& [from, length] : text::sequence_cuts(grid.m, 1))
        steps.push_back({'c', from, from + length, length * grid.n});
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.removed > b.removed; });
    for (int64_t i = 0; i < grid.n; ++i)
        for (int64_t j = 0; j < grid.m; ++j)
            if (grid.rows[static_cast<size_t>(i)][static_cast<size_t>(j)] == '#') steps.push_back({'e', i, j, 0});
    auto g = std::make_shared<const Grid>(grid);
    auto list = std::make_shared<const std::vector<Step>>(std::move(steps));
    return {list->size(), [g, list](size_t k) {
                const Step& step = (*list)[k];
                Grid s = *g;
                if (step.kind == 'r') {
                    s.rows.erase(s.rows.begin() + step.from, s.rows.begin() + step.to);
                    s.n -= step.to - step.from;
                } else if (step.kind == 'c') {
                    for (std::string& row : s.rows)
                        row.erase(static_cast<size_t>(step.from), static_cast<size_t>(step.to - step.from));
                    s.m -= step.to - step.from;
                } else {
                    s.rows[static_cast<size_t>(step.from)][static_cast<size_t>(step.to)] = '.';
                }
                return write(s);
            }};
}

// The top half filled, the bottom row filled, and in each of the k rows above the bottom row
// one filled cell, at the right end and the left end in turn, so that each row fills in the
// direction opposite to the row below it: the rows that run right to left take a sweep per
// block in a row-major scan, and a list whose removals have reversed the bottom rows takes a
// pass per block on the others.
Grid cascade(int64_t n, int64_t m, int64_t k) {
    Grid g{n, m, std::vector<std::string>(static_cast<size_t>(n), std::string(static_cast<size_t>(m), '.'))};
    for (int64_t i = 0; i < n / 2; ++i) g.rows[static_cast<size_t>(i)].assign(static_cast<size_t>(m), '#');
    g.rows[static_cast<size_t>(n - 1)].assign(static_cast<size_t>(m), '#');
    for (int64_t r = 1; r <= k; ++r) g.rows[static_cast<size_t>(n - 1 - r)][r % 2 ? static_cast<size_t>(m - 1) : 0] = '#';
    return g;
}

class GridClosure final : public Module {
public:
    GridClosure() {
        letter = "F";
        folder = "grid_closure";
        about = "a grid of '#' and '.' cells (problem F)";
        largest_test = "999 x 999 cells, the most f_queue takes";
        unit = "cells";
        options = {
            {"rows", "rows (default: drawn from 1..--max-side)", std::nullopt, 1, kSide, false, true},
            {"cols", "columns (default: drawn from 1..--max-side)", std::nullopt, 1, kSide, false, true},
            {"max-side", "largest drawn side", 8, 1, kSide, false, true},
            {"fill", "percent of filled cells", 60, 0, 100},
            {"corner-cascade", "a cascade against the row-major scan: the first row and the last column filled, "
                        "every other cell empty (--fill unused), so that the grid fills from its top right "
                        "corner down and to the left", 0, 0, 1, true},
            {"cascade", "rows of a cascade against the scan order under a filled top half (needs --rows and "
                        "--cols, or --max; 0: a random grid)", 0, 0, kSide},
        };
        programs = {{"f_stack_a", 1000}, {"f_stack_b", 1000},    {"f_shuffle", 1099}, {"f_rays", 1099},
                    {"f_rays_diag", 1099}, {"f_list", 1099},     {"f_sweep_a", 1000}, {"f_sweep_b", 1000},
                    {"f_sweep_e", 1000}, {"f_sweep_small", 100}, {"f_sweep_c", 1000}, {"f_sweep_d", 40},
                    {"f_queue", kSide, false}};
    }

    std::string check_options(const Values& v) const override {
        const int64_t k = get(*this, v, kCascade);
        if (k == 0) return "";
        if (get(*this, v, kCornerCascade)) return "--cascade and --corner-cascade are two different grids: give one";
        if (!v[kRows] || !v[kCols]) return "a cascade needs --rows and --cols (or --max)";
        if (*v[kCols] < 2) return "a cascade needs at least 2 columns";
        if (*v[kRows] < 2 * k + 3)
            return "a cascade of " + std::to_string(k) + " rows needs at least " + std::to_string(2 * k + 3) + " rows";
        return "";
    }

    Values largest(Values v) const override {
        v[kRows] = v[kCols] = kSide;
        return v;
    }

    // The size (rows, then columns, where not given), then every cell in row-major order
    // (a cascade draws no cells).
    std::string generate(Rng& rng, const Values& v) const override {
        if (const int64_t k = get(*this, v, kCascade)) return write(cascade(*v[kRows], *v[kCols], k));
        const int64_t side = get(*this, v, kMaxSide), fill = get(*this, v, kFill);
        Grid g;
        g.n = v[kRows] ? *v[kRows] : rng.range(1, side);
        g.m = v[kCols] ? *v[kCols] : rng.range(1, side);
        const bool corner = get(*this, v, kCornerCascade) != 0;
        for (int64_t i = 0; i < g.n; ++i) {
            std::string row;
            for (int64_t j = 0; j < g.m; ++j)
                row += (corner ? i == 0 || j == g.m - 1 : rng.chance(static_cast<int32_t>(fill))) ? '#' : '.';
            g.rows.push_back(row);
        }
        return write(g);
    }

    std::optional<Fault> check_test(const std::string& test) const override {
        Grid g;
        return read(test, g);
    }

    std::string size_of(const std::string& test) const override {
        Grid g;
        if (read(test, g)) return text::plural(static_cast<int64_t>(test.size()), "byte", "bytes");
        return std::to_string(g.n) + " x " + std::to_string(g.m);
    }

    double measure(const std::string& test) const override {
        Grid g;
        return read(test, g) ? 0 : static_cast<double>(g.n * g.m);
    }

    Steps smaller_tests(const std::string& test) const override {
        Grid g;
        if (read(test, g)) return {};
        return smaller_grids(g);
    }

    Values capped(Values v, int64_t s, bool& below) const override {
        below = false;
        if (v[kRows]) cap(*this, v, kRows, s, below);
        if (v[kCols]) cap(*this, v, kCols, s, below);
        if (!v[kRows] || !v[kCols]) cap(*this, v, kMaxSide, s, below);
        return v;
    }

    std::vector<Values> ladder() const override { return square_grids(false); }

    std::vector<Ladder> ladders() const override {
        return {{"random", square_grids(false)}, {"cascade", square_grids(true)}};
    }

private:
    std::vector<Values> square_grids(bool corner) const {
        // Sides growing by about the square root of 2, so that the cells about double.
        std::vector<int64_t> sides;
        for (double s = 1; s < static_cast<double>(kSide); s *= 1.4142135623730951)
            if (const int64_t side = std::llround(s); sides.empty() || side > sides.back()) sides.push_back(side);
        sides.push_back(kSide);
        std::vector<Values> list;
        for (int64_t side : sides) {
            Values v = defaults();
            v[kRows] = v[kCols] = side;
            if (corner) v[kCornerCascade] = 1;
            list.push_back(v);
        }
        return list;
    }
};

}  // namespace

const Module& grid_closure() {
    static const GridClosure module;
    return module;
}

}  // namespace problems
