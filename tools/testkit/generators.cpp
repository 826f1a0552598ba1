#include "generators.hpp"

#include <algorithm>
#include <cstdlib>

namespace gen {

namespace {

int64_t draw_or(Rng& rng, int64_t fixed, int64_t lo, int64_t hi) {
    return fixed != 0 ? fixed : rng.range(lo, hi);
}

uint64_t magnitude(int64_t v) {
    return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

std::string percent_problem(const char* what, int32_t percent) {
    if (percent < 0 || percent > 100) return std::string(what) + " must be a percentage, 0 to 100";
    return "";
}

// 100 as k positive parts (1 <= k <= 100): k - 1 distinct cut points out of 1..99.
std::vector<int32_t> parts_of_100(Rng& rng, int32_t k) {
    std::vector<int32_t> cuts(99);
    for (int32_t i = 0; i < 99; ++i) cuts[i] = i + 1;
    for (int32_t t = 0; t < k - 1; ++t)
        std::swap(cuts[t], cuts[static_cast<size_t>(rng.range(t, 98))]);
    std::vector<int32_t> chosen(cuts.begin(), cuts.begin() + (k - 1));
    std::sort(chosen.begin(), chosen.end());
    chosen.push_back(100);
    std::vector<int32_t> parts;
    int32_t last = 0;
    for (int32_t cut : chosen) {
        parts.push_back(cut - last);
        last = cut;
    }
    return parts;
}

}  // namespace

// The top half filled, the bottom row filled, and in each of the k rows above the bottom row
// one filled cell, at the right end and the left end in turn, so that each row fills in the
// direction opposite to the row below it.
GridCells cascade_cells(int32_t n, int32_t m, int32_t k) {
    GridCells g{n, m, std::vector<std::string>(static_cast<size_t>(n), std::string(static_cast<size_t>(m), '.'))};
    for (int32_t i = 0; i < n / 2; ++i) g.rows[static_cast<size_t>(i)].assign(static_cast<size_t>(m), '#');
    g.rows[static_cast<size_t>(n - 1)].assign(static_cast<size_t>(m), '#');
    for (int32_t r = 1; r <= k; ++r) g.rows[static_cast<size_t>(n - 1 - r)][r % 2 ? static_cast<size_t>(m - 1) : 0] = '#';
    return g;
}

GridCells grid_cells(Rng& rng, const GridOptions& options) {
    if (options.cascade > 0) return cascade_cells(options.rows, options.cols, options.cascade);
    GridCells g;
    g.n = static_cast<int32_t>(draw_or(rng, options.rows, 1, options.max_side));
    g.m = static_cast<int32_t>(draw_or(rng, options.cols, 1, options.max_side));
    for (int32_t i = 0; i < g.n; ++i) {
        std::string row;
        for (int32_t j = 0; j < g.m; ++j) row += rng.chance(options.percent_filled) ? '#' : '.';
        g.rows.push_back(row);
    }
    return g;
}

std::string grid_text(const GridCells& cells) {
    std::string s = std::to_string(cells.n) + " " + std::to_string(cells.m) + "\n";
    for (const std::string& row : cells.rows) s += row + "\n";
    return s;
}

std::string grid_test(Rng& rng, const GridOptions& options) {
    return grid_text(grid_cells(rng, options));
}

std::string sign_test(Rng& rng, const SignOptions& options) {
    const int64_t n = draw_or(rng, options.length, 1, options.max_length);
    std::string signs;
    for (int64_t i = 0; i < n; ++i) signs += rng.chance(options.percent_minus) ? '-' : '+';
    const int64_t unit = rng.range(options.min_cost, options.max_cost);
    const int64_t surcharge = rng.range(options.min_cost, options.max_cost);
    return std::to_string(n) + "\n" + signs + "\n" + std::to_string(unit) + " " +
           std::to_string(surcharge) + "\n";
}

std::string group_test(Rng& rng, const GroupOptions& options) {
    std::vector<int32_t> values;
    if (options.values > 0) {
        for (int32_t remaining = options.values; remaining > 0;) {
            const int32_t k = std::min(static_cast<int32_t>(rng.range(1, options.max_parts)), remaining);
            for (int32_t v : parts_of_100(rng, k)) values.push_back(v);
            remaining -= k;
        }
    } else {
        const int64_t groups = draw_or(rng, options.groups, 1, 4);
        for (int64_t g = 0; g < groups; ++g)
            for (int32_t v : parts_of_100(rng, static_cast<int32_t>(rng.range(1, options.max_parts))))
                values.push_back(v);
    }
    for (int32_t z = 0; z < options.zeros; ++z) values.push_back(0);
    if (options.leftover > 0) values.push_back(options.leftover);
    for (size_t i = values.size(); i > 1; --i)
        std::swap(values[i - 1], values[static_cast<size_t>(rng.range(0, static_cast<int64_t>(i) - 1))]);

    std::string s = std::to_string(values.size()) + "\n";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) s += ' ';
        s += std::to_string(values[i]);
    }
    return s + "\n";
}

std::string command_test(Rng& rng, const CommandOptions& options) {
    const int64_t n = draw_or(rng, options.commands, 1, options.max_commands);
    std::string s;
    for (int64_t j = 1; j <= n; ++j) {
        if (rng.chance(options.percent_jumps)) {
            const int64_t target = rng.range(1, j);
            const int64_t repeat = rng.range(options.min_repeat, options.max_repeat);
            s += "jump " + std::to_string(target) + " " + std::to_string(repeat) + "\n";
        } else {
            s += "print " + std::to_string(rng.range(options.min_print, options.max_print)) + "\n";
        }
    }
    return s;
}

std::string duel_test(Rng& rng, const DuelOptions& options) {
    if (options.longest) return "1 2147483647 1 2147483647\n";
    const int64_t hit1 = rng.range(0, options.max_hit);
    const int64_t health1 = rng.range(options.min_health, options.max_health);
    int64_t hit2 = rng.range(0, options.max_hit);
    const int64_t health2 = rng.range(options.min_health, options.max_health);
    if (hit1 == 0 && hit2 == 0) hit2 = rng.range(1, options.max_hit);   // else never decided
    return std::to_string(hit1) + " " + std::to_string(health1) + " " + std::to_string(hit2) +
           " " + std::to_string(health2) + "\n";
}

std::string formula_test(Rng& rng, const FormulaOptions& options) {
    int64_t x[6];
    for (int64_t& v : x) v = rng.range(-options.max_value, options.max_value);
    if (options.largest) {
        x[1] = 46340;                        // 46340^2 = 2147395600, the largest square in 32 bits
        x[3] = 23169;                        // 2 * 23169 < 46340: the first case
    }
    std::string s;
    for (int i = 0; i < 6; ++i) {
        if (i > 0) s += ' ';
        s += std::to_string(x[i]);
    }
    return s + "\n";
}

std::string text_test(Rng& rng, const TextOptions& options) {
    static const char kOther[] = "AZ09#-_";
    const int64_t length = options.length >= 0 ? options.length : rng.range(0, options.max_length);
    if (options.pairs_at_end) {
        // '#' matches no scan; the pairs stand apart, so that no other pair occurs.
        std::string pairs;
        for (char a = 'a'; a <= 'z'; ++a)
            for (char b = 'a'; b <= 'z'; ++b)
                if (a != 'z' || b != 'z') pairs += std::string(pairs.empty() ? "" : "#") + a + b;
        const std::string text = std::string(static_cast<size_t>(length) - pairs.size(), '#') + pairs;
        return std::to_string(text.size()) + "\n" + text + "\n";
    }
    std::string text = options.alphabet_first ? "abcdefghijklmnopqrstuvwxyz" : "";
    for (int64_t i = 0; i < length; ++i)
        text += rng.chance(options.percent_other)
                    ? kOther[rng.range(0, sizeof kOther - 2)]
                    : static_cast<char>('a' + rng.range(0, options.letters - 1));
    return std::to_string(text.size()) + "\n" + text + "\n";
}

std::string check_grid(const GridOptions& o) {
    const std::string limit = std::to_string(kGridMaxSide);
    if (o.rows < 0 || o.rows > kGridMaxSide) return "rows must be 1 to " + limit;
    if (o.cols < 0 || o.cols > kGridMaxSide) return "columns must be 1 to " + limit;
    if ((o.rows == 0 || o.cols == 0) && (o.max_side < 1 || o.max_side > kGridMaxSide))
        return "the largest side must be 1 to " + limit;
    if (o.cascade < 0) return "the cascade rows cannot be negative";
    if (o.cascade > 0 && (o.rows == 0 || o.cols == 0)) return "a cascade needs --rows and --cols (or --max)";
    if (o.cascade > 0 && o.cols < 2) return "a cascade needs at least 2 columns";
    if (o.cascade > 0 && o.rows < 2 * o.cascade + 3)
        return "a cascade of " + std::to_string(o.cascade) + " rows needs at least " +
               std::to_string(2 * o.cascade + 3) + " rows";
    return percent_problem("the filled share", o.percent_filled);
}

std::string check_sign(const SignOptions& o) {
    const std::string limit = std::to_string(kSignMaxLength);
    if (o.length < 0 || o.length > kSignMaxLength) return "the length must be 1 to " + limit;
    if (o.length == 0 && (o.max_length < 1 || o.max_length > kSignMaxLength))
        return "the largest length must be 1 to " + limit;
    if (o.min_cost > o.max_cost) return "the smallest cost is above the largest";
    // Every sum a solver forms stays within a few times n * |cost|; keep it below 2^61.
    const uint64_t n = static_cast<uint64_t>(o.length ? o.length : o.max_length);
    const uint64_t cost = std::max(magnitude(o.min_cost), magnitude(o.max_cost));
    if (cost > (uint64_t{1} << 61) / (4 * (n + 2)))
        return "costs this large with " + std::to_string(n) + " signs can leave the 64-bit range";
    return percent_problem("the share of '-'", o.percent_minus);
}

std::string check_group(const GroupOptions& o) {
    if (o.max_parts < 1 || o.max_parts > 100) return "the parts of a group must be 1 to 100";
    if (o.groups < 0 || o.values < 0 || o.zeros < 0) return "counts cannot be negative";
    if (o.leftover < 0 || o.leftover > 99) return "the leftover value must be 1 to 99 (or 0: none)";
    const int64_t most = (o.values > 0 ? o.values : int64_t{o.groups ? o.groups : 4} * o.max_parts) +
                         o.zeros + (o.leftover > 0);
    if (most > kGroupMaxValues)
        return "up to " + std::to_string(most) + " values: more than the " +
               std::to_string(kGroupMaxValues) + " that c_rounds takes";
    return "";
}

std::string check_command(const CommandOptions& o) {
    const std::string limit = std::to_string(kCommandMax);
    if (o.commands < 0 || o.commands > kCommandMax) return "the command count must be 1 to " + limit;
    if (o.commands == 0 && (o.max_commands < 1 || o.max_commands > kCommandMax))
        return "the largest command count must be 1 to " + limit;
    if (o.min_print > o.max_print) return "the smallest print value is above the largest";
    if (o.min_repeat > o.max_repeat) return "the smallest repeat count is above the largest";
    // |answer| <= n * print * (1 + n * repeat): it must fit in 64 bits.
    using u128 = unsigned __int128;
    const u128 n = static_cast<u128>(o.commands ? o.commands : o.max_commands);
    const u128 print = std::max(magnitude(o.min_print), magnitude(o.max_print));
    const u128 repeat = std::max(magnitude(o.min_repeat), magnitude(o.max_repeat));
    if (n * print * (1 + n * repeat) > (u128{1} << 62))
        return "values this large can push the answer past 64 bits";
    return percent_problem("the share of jumps", o.percent_jumps);
}

std::string check_duel(const DuelOptions& o) {
    if (o.longest) return "";
    if (o.max_hit < 1 || o.max_hit > (1 << 30)) return "the largest hit must be 1 to 2^30";
    if (o.min_health > o.max_health) return "the smallest health is above the largest";
    if (o.min_health < -(1 << 30)) return "health below -2^30 can wrap in the first round";
    return "";
}

std::string check_formula(const FormulaOptions& o) {
    if (o.max_value < 0 || o.max_value > kFormulaMaxValue)
        return "the largest value must be 0 to " + std::to_string(kFormulaMaxValue) +
               ", so that the products stay in 32 bits";
    return "";
}

std::string check_text(const TextOptions& o) {
    const std::string limit = std::to_string(kTextMaxLength);
    if (o.length < -1 || o.length > kTextMaxLength) return "the length must be 0 to " + limit;
    if (o.length < 0 && (o.max_length < 0 || o.max_length > kTextMaxLength))
        return "the largest length must be 0 to " + limit;
    if (o.letters < 1 || o.letters > 26) return "the letters must be 1 to 26";
    if (o.pairs_at_end && (o.length < 2024 || o.alphabet_first))
        return "--pairs-at-end needs a --length of at least 2024 (or --max), and no --alphabet";
    return percent_problem("the share of other characters", o.percent_other);
}

}  // namespace gen
