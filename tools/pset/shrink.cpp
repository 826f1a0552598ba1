/*
 * Reads the text of a test, says whether it keeps its problem's contract, and offers smaller
 * variants of it. check_test, smaller_tests, numbers and with_number choose by the problem's
 * letter and work through that problem's parser, so a text the parser refuses gives a reason, no
 * steps, no numbers, or comes back unchanged. Variants are built on demand: Steps holds a count
 * and a function that makes the k-th text from data it owns. Those texts are not checked where
 * they are made; check_test is the separate step for that. No state is kept between calls.
 */
#include "shrink.hpp"

#include <algorithm>
#include <charconv>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace shrink {

namespace {

using i128 = __int128;

// Splits at any white space, so the parsers built on the whole text ignore where lines break;
// parse_commands calls this line by line instead, because there a line is a unit.
std::vector<std::string> words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> list;
    for (std::string w; in >> w;) list.push_back(w);
    return list;
}

// A decimal integer that is the whole word, within 64 bits.
std::optional<int64_t> integer(const std::string& word) {
    int64_t v = 0;
    const char* end = word.data() + word.size();
    const auto [at, error] = std::from_chars(word.data(), end, v);
    // "12x" stops at the x and is refused, as are an empty word, a leading '+' and a number that
    // does not fit.
    if (error != std::errc() || at != end) return std::nullopt;
    return v;
}

bool in_32_bits(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }


std::string plural(int64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Chunk lengths for cutting a sequence of n items, coarse to fine: n/2, n/4, ..., 1.
std::vector<int64_t> chunk_lengths(int64_t n) {
    std::vector<int64_t> lengths;
    for (int64_t c = n / 2; c >= 1; c /= 2) lengths.push_back(c);
    // For one item the loop starts at 0 and adds nothing, so the length 1 is added here; for none
    // the list stays empty.
    if (n == 1) lengths.push_back(1);
    return lengths;
}

// Cuts of a sequence of n items, coarse to fine: (from, length) pairs, each leaving at
// least `keep` items.
std::vector<std::pair<int64_t, int64_t>> sequence_cuts(int64_t n, int64_t keep) {
    std::vector<std::pair<int64_t, int64_t>> cuts;
    // For n = 5 and keep = 1 the lengths are 2 and 1, giving (0,2) (2,2) (4,1) and then each
    // single item. The last piece of a round is shortened to fit. The test against `keep` uses the
    // full length c, so one item with keep = 1 gives no cut.
    for (int64_t c : chunk_lengths(n))
        for (int64_t from = 0; from < n && n - c >= keep; from += c) cuts.emplace_back(from, std::min(c, n - from));
    return cuts;
}

// ---- Problem F: "N M" and N rows of M cells ------------------------------------------------

struct GridTest {
    int64_t n = 0, m = 0;
    std::vector<std::string> rows;
};

std::optional<GridTest> parse_grid(const std::string& text) {
    const std::vector<std::string> w = words(text);
    if (w.size() < 2) return std::nullopt;
    const std::optional<int64_t> n = integer(w[0]), m = integer(w[1]);
    // Only the agreement of N with the number of rows is tested here, along with the signs; the
    // limits on the sides belong to check_grid. Zero sides can therefore parse.
    if (!n || !m || *n < 0 || *m < 0 || static_cast<uint64_t>(*n) != w.size() - 2) return std::nullopt;
    GridTest g{*n, *m, std::vector<std::string>(w.begin() + 2, w.end())};
    for (const std::string& row : g.rows)
        if (static_cast<int64_t>(row.size()) != g.m || row.find_first_not_of("#.") != std::string::npos)
            return std::nullopt;
    return g;
}

std::string grid_text(const GridTest& g) {
    std::string s = std::to_string(g.n) + " " + std::to_string(g.m) + "\n";
    for (const std::string& row : g.rows) s += row + "\n";
    return s;
}

// As in the other checks below, an empty string means that the test keeps the contract, and any
// other string is the reason why it does not.
std::string check_grid(const std::string& text) {
    const std::optional<GridTest> g = parse_grid(text);
    if (!g) return "not a grid of N rows of M cells '#' and '.'";
    if (g->n < 1 || g->n > gen::kGridMaxSide || g->m < 1 || g->m > gen::kGridMaxSide)
        return "the sides must be 1 to " + std::to_string(gen::kGridMaxSide);
    return "";
}

// Cuts of rows and of columns, the most cells first; then single cells emptied.
Steps smaller_grids(const GridTest& grid) {
    struct Step {
        char kind;                           // 'r': rows from..to-1, 'c': columns, 'e': cell (from, to)
        int64_t from, to, removed;
    };
    std::vector<Step> steps;
    // Keeping at least one row, and below one column, means that no cut brings a side to 0, which
    // check_grid would refuse.
    for (const auto& [from, length] : sequence_cuts(grid.n, 1))
        steps.push_back({'r', from, from + length, length * grid.m});
    for (const auto& [from, length] : sequence_cuts(grid.m, 1))
        steps.push_back({'c', from, from + length, length * grid.n});
    // For a 4 x 10 grid, two rows and five columns both remove 20 cells; the stable sort leaves
    // the rows first. A single row (10 cells) then comes before two columns (8).
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.removed > b.removed; });
    // Added after the sort, so they follow every cut. Cells go only from '#' to '.', never back,
    // so repeated steps of this kind come to an end.
    for (int64_t i = 0; i < grid.n; ++i)
        for (int64_t j = 0; j < grid.m; ++j)
            if (grid.rows[static_cast<size_t>(i)][static_cast<size_t>(j)] == '#') steps.push_back({'e', i, j, 0});
    // The returned function outlives this call, so it must own what it reads; through the shared
    // pointers its copies use one grid and one list.
    auto g = std::make_shared<const GridTest>(grid);
    auto list = std::make_shared<const std::vector<Step>>(std::move(steps));
    return {list->size(), [g, list](size_t k) {
                const Step& step = (*list)[k];
                // Each variant starts from a fresh copy, so the steps can be asked for in any
                // order and do not add up.
                GridTest s = *g;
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
                return grid_text(s);
            }};
}

// ---- Problem I: "n", the signs, the unit cost and the surcharge -----------------------------

struct SignTest {
    std::string signs;
    int64_t unit = 0, surcharge = 0;
};

std::optional<SignTest> parse_signs(const std::string& text) {
    const std::vector<std::string> w = words(text);
    // An empty run of signs would leave three words, so a parsed test has at least one sign.
    if (w.size() != 4) return std::nullopt;
    const std::optional<int64_t> n = integer(w[0]), unit = integer(w[2]), surcharge = integer(w[3]);
    if (!n || !unit || !surcharge || *n != static_cast<int64_t>(w[1].size()) ||
        w[1].find_first_not_of("+-") != std::string::npos)
        return std::nullopt;
    return SignTest{w[1], *unit, *surcharge};
}

// The length is taken from the signs themselves, so a cut in `signs` needs no other change to stay
// consistent.
std::string sign_text(const SignTest& t) {
    return std::to_string(t.signs.size()) + "\n" + t.signs + "\n" + std::to_string(t.unit) + " " +
           std::to_string(t.surcharge) + "\n";
}

std::string check_signs(const std::string& text) {
    const std::optional<SignTest> t = parse_signs(text);
    if (!t) return "not n, a word of n signs '+' and '-', and two costs";
    const uint64_t n = t->signs.size();
    if (n < 1 || n > static_cast<uint64_t>(gen::kSignMaxLength))
        return "the length must be 1 to " + std::to_string(gen::kSignMaxLength);
    // Every sum of the prefix recurrence (evaluated in 128 bits, as i_split_a forms it) stays
    // within 2^63 - 2^61, which leaves room for the start value 2^61 - 1 of i_bits_a.
    const i128 limit = (i128{1} << 63) - (i128{1} << 61), a = t->unit, b = t->surcharge;
    // `minus` and `plus` count the signs so far; the two best values are the least of f less the
    // running cost over the earlier prefixes, 0 for the empty one. With both costs 1, "---" gives
    // f = 1, 2, 2: at the third sign inside = 2 beats outside = 3, and best_outside falls to -1.
    i128 minus = 0, plus = 0, best_outside = 0, best_inside = 0;
    for (char sign : t->signs) {
        (sign == '-' ? minus : plus) += 1;
        const i128 outside = a * minus + best_outside, inside = a + b + a * plus + best_inside;
        const i128 f = std::min(outside, inside);
        best_outside = std::min(best_outside, f - a * minus);
        best_inside = std::min(best_inside, f - a * plus);
        // Tested at every sign and on both sides, since a cost may be negative. Stopping at the
        // first value beyond the limit also keeps the sums carried to the next sign small enough
        // for 128 bits.
        for (i128 v : {a * minus, a * plus, a + b, outside, inside, best_outside, best_inside})
            if (v > limit || v < -limit) return "costs this large can leave the 64-bit range";
    }
    return "";
}

// ---- Problem C: "n" and n values ----------------------------------------------------------

std::optional<std::vector<int32_t>> parse_values(const std::string& text) {
    const std::vector<std::string> w = words(text);
    if (w.empty()) return std::nullopt;
    const std::optional<int64_t> n = integer(w[0]);
    // The single word 0 is a valid text and gives an empty list, which differs from a failed
    // parse.
    if (!n || *n < 0 || static_cast<uint64_t>(*n) != w.size() - 1) return std::nullopt;
    std::vector<int32_t> values;
    for (size_t i = 1; i < w.size(); ++i) {
        const std::optional<int64_t> v = integer(w[i]);
        if (!v || !in_32_bits(*v)) return std::nullopt;
        values.push_back(static_cast<int32_t>(*v));
    }
    return values;
}

std::string values_text(const std::vector<int32_t>& values) {
    std::string s = std::to_string(values.size()) + "\n";
    for (size_t i = 0; i < values.size(); ++i) s += (i ? " " : "") + std::to_string(values[i]);
    return s + "\n";
}

// The values without the one at `skip` (or all of them).
std::vector<int32_t> without(const std::vector<int32_t>& values, size_t skip) {
    std::vector<int32_t> rest;
    for (size_t i = 0; i < values.size(); ++i)
        if (i != skip) rest.push_back(values[i]);
    return rest;
}

// How a test of problem C may split: completely, or but for one leftover value 1..99.
enum class Split { complete, leftover, either };

// A split of the values as `mode` allows; indices refer to `values`.
std::optional<std::vector<std::vector<size_t>>> split_of(const std::vector<int32_t>& values, Split mode) {
    // With `either` a complete split is preferred, and a leftover is looked for only when none is
    // found.
    if (mode != Split::leftover)
        if (std::optional<std::vector<std::vector<size_t>>> split = hundred_split(values)) return split;
    if (mode == Split::complete) return std::nullopt;
    std::set<int32_t> tried;
    for (size_t i = 0; i < values.size(); ++i) {
        // Equal values leave the same rest, so one of each is tried. The rest must sum to a
        // multiple of 100, so for 60 40 30, with the sum 130, only 30 can be the leftover;
        // hundred_split turns the others away by their sum, before any search.
        if (values[i] < 1 || values[i] > 99 || !tried.insert(values[i]).second) continue;
        if (std::optional<std::vector<std::vector<size_t>>> split = hundred_split(without(values, i))) {
            // The indices refer to the list without value i, so those from i on move up by one:
            // with i = 2, index 1 stays and index 2 becomes 3.
            for (std::vector<size_t>& group : *split)
                for (size_t& at : group) at += at >= i;
            return split;
        }
    }
    return std::nullopt;
}

std::string check_values(const std::string& text, bool leftover) {
    const std::optional<std::vector<int32_t>> values = parse_values(text);
    if (!values) return "not n and n values";
    // Tested before the split is searched for, which bounds the size of the list that the search
    // gets.
    if (values->size() > static_cast<size_t>(gen::kGroupMaxValues))
        return "more than the " + std::to_string(gen::kGroupMaxValues) + " values that c_rounds takes";
    for (int32_t v : *values)
        if (v < 0 || v > 100) return "a value outside 0 to 100";
    if (!split_of(*values, leftover ? Split::leftover : Split::complete))
        return leftover ? "the values do not split into hundred groups and one value left over"
                        : "the values do not split into hundred groups";
    return "";
}

Steps smaller_value_lists(const std::vector<int32_t>& values) {
    // Each step drops some values or merges two: whole hundred groups of a split (many at
    // once first), a value 0, or two values of one group replaced by their sum where the
    // first stood. The order of the other values stays.
    struct Step {
        std::vector<size_t> dropped;
        size_t merged_into = SIZE_MAX;       // with dropped = {the second value}
    };
    std::vector<Step> steps;
    // The mode is not known here, so either kind of split serves. Without one, only the steps that
    // drop a zero remain.
    const std::optional<std::vector<std::vector<size_t>>> split = split_of(values, Split::either);
    if (split) {
        const int64_t groups = static_cast<int64_t>(split->size());
        // Whole groups sum to 100 each, so what is left still splits as before, with its leftover
        // if it had one. All groups may go, hence keep = 0.
        for (const auto& [from, length] : sequence_cuts(groups, 0)) {
            Step step;
            for (int64_t g = from; g < from + length; ++g)
                for (size_t i : (*split)[static_cast<size_t>(g)]) step.dropped.push_back(i);
            steps.push_back(step);
        }
    }
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] == 0) steps.push_back({{i}, SIZE_MAX});
    if (split)
        for (const std::vector<size_t>& group : *split)
            for (size_t a = 0; a < group.size(); ++a)
                for (size_t b = a + 1; b < group.size(); ++b) {
                    // Two values of one group sum to at most 100, so the merged value stays in
                    // range and the group still sums to 100. In 30 50 20, merging 30 and 20 drops
                    // index 2 and gives 50 50.
                    const size_t i = std::min(group[a], group[b]), j = std::max(group[a], group[b]);
                    // Merging with a zero would give the same list as dropping that zero, which
                    // has its own step above.
                    if (values[i] != 0 && values[j] != 0) steps.push_back({{j}, i});
                }
    auto list = std::make_shared<const std::vector<Step>>(std::move(steps));
    return {list->size(), [values, list](size_t k) {
                const Step& step = (*list)[k];
                std::vector<int32_t> rest;
                for (size_t i = 0; i < values.size(); ++i) {
                    if (std::find(step.dropped.begin(), step.dropped.end(), i) != step.dropped.end()) continue;
                    // merged_into is SIZE_MAX in steps that only drop, so it equals no index there
                    // and dropped[0] is not read.
                    rest.push_back(i == step.merged_into ? values[i] + values[step.dropped[0]] : values[i]);
                }
                return values_text(rest);
            }};
}

// ---- Problem H: one command per line, "print x" or "jump a b" --------------------------------

struct Command {
    bool print = true;
    int64_t x = 0;                           // the print value
    int64_t a = 1, b = 0;                    // the target line and the repeat count
};

std::optional<std::vector<Command>> parse_commands(const std::string& text) {
    std::istringstream lines(text);
    std::vector<Command> list;
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> w = words(line);
        // A blank line makes the whole text invalid, but a line break at the end does not, since
        // getline gives no further line after it. An empty text is an empty list.
        if (w.empty()) return std::nullopt;
        Command c;
        if (w[0].size() > 10) return std::nullopt;   // h_prefix reads a command word of at most 10
        if (w[0][0] == 'p' && w.size() == 2) {      // the first character alone decides the kind
            const std::optional<int64_t> x = integer(w[1]);
            if (!x) return std::nullopt;
            c.x = *x;
        } else if (w[0][0] != 'p' && w.size() == 3) {
            const std::optional<int64_t> a = integer(w[1]), b = integer(w[2]);
            if (!a || !b) return std::nullopt;
            c.print = false;
            c.a = *a;
            c.b = *b;
        } else {
            return std::nullopt;
        }
        list.push_back(c);
    }
    return list;
}

// The command word is not kept by the parser, so a line "p 5" comes back as "print 5".
std::string commands_text(const std::vector<Command>& list) {
    std::string s;
    for (const Command& c : list)
        s += c.print ? "print " + std::to_string(c.x) + "\n"
                     : "jump " + std::to_string(c.a) + " " + std::to_string(c.b) + "\n";
    return s;
}

std::string check_commands(const std::string& text) {
    const std::optional<std::vector<Command>> list = parse_commands(text);
    if (!list) return "not one \"print x\" or \"jump a b\" per line";
    if (list->size() > static_cast<size_t>(gen::kCommandMax))
        return "more than the " + std::to_string(gen::kCommandMax) + " commands that h_stream takes";
    // Exact sums: the print-sum prefixes and the answer must stay well inside 64 bits.
    const i128 bound = i128{1} << 62;
    std::vector<i128> prefix{0};
    i128 total = 0;
    for (size_t j = 1; j <= list->size(); ++j) {
        const Command& c = (*list)[j - 1];
        if (c.print) {
            if (!in_32_bits(c.x)) return "a print value outside 32 bits";
            prefix.push_back(prefix.back() + c.x);
        } else {
            // A jump may lead back or to its own line, never forward; this also keeps the index
            // into `prefix` below within bounds.
            if (c.a < 1 || c.a > static_cast<int64_t>(j)) return "a jump target outside 1 to its own line";
            if (!in_32_bits(c.b)) return "a repeat count outside 32 bits";
            prefix.push_back(prefix.back());
            // Adds b times the print values on lines a to j-1. For print 5, print 7, jump 2 3 the
            // prefixes are 0 5 12, the jump adds 3 * (12 - 5) = 21, and the answer is 21 + 12 =
            // 33. A jump to its own line adds 0.
            total += c.b * (prefix[j - 1] - prefix[static_cast<size_t>(c.a - 1)]);
        }
        // Tested after each line, not just at the end, because a sum may leave the range and come
        // back when values of both signs occur.
        if (prefix.back() >= bound || prefix.back() <= -bound || total >= bound || total <= -bound)
            return "sums beyond 2^62";
    }
    // Each part can lie within the bound while their sum does not.
    if (total + prefix.back() >= bound || total + prefix.back() <= -bound) return "an answer beyond 2^62";
    return "";
}

Steps smaller_command_lists(const std::vector<Command>& commands) {
    // Commands from+1 .. from+length (numbered from 1) go; later jumps are renumbered, and
    // a target inside the cut moves to the first command after it.
    auto list = std::make_shared<const std::vector<Command>>(commands);
    auto cuts = std::make_shared<const std::vector<std::pair<int64_t, int64_t>>>(
        sequence_cuts(static_cast<int64_t>(commands.size()), 0));
    return {cuts->size(), [list, cuts](size_t k) {
                const auto [from, cut] = (*cuts)[k];
                const int64_t to = from + cut, n = static_cast<int64_t>(list->size());
                std::vector<Command> rest;
                for (int64_t j = 1; j <= n; ++j) {
                    if (j > from && j <= to) continue;
                    Command c = (*list)[static_cast<size_t>(j - 1)];
                    if (!c.print && j > to) c.a = c.a <= from ? c.a : c.a <= to ? from + 1 : c.a - cut;
                    rest.push_back(c);
                }
                return commands_text(rest);
            }};
}

// ---- Problems A and D: numbers on one line ---------------------------------------------------

std::optional<std::vector<int64_t>> parse_numbers(const std::string& text, size_t count) {
    const std::vector<std::string> w = words(text);
    // The count must be exact: a missing number and an extra one are both refused.
    if (w.size() != count) return std::nullopt;
    std::vector<int64_t> list;
    for (const std::string& word : w) {
        const std::optional<int64_t> v = integer(word);
        if (!v || !in_32_bits(*v)) return std::nullopt;
        list.push_back(*v);
    }
    return list;
}

std::string numbers_text(const std::vector<int64_t>& list) {
    std::string s;
    for (size_t i = 0; i < list.size(); ++i) s += (i ? " " : "") + std::to_string(list[i]);
    return s + "\n";
}

std::string check_duel(const std::string& text) {
    const std::optional<std::vector<int64_t>> v = parse_numbers(text, 4);
    if (!v) return "not four 32-bit integers";
    const int64_t hit1 = (*v)[0], health1 = (*v)[1], hit2 = (*v)[2], health2 = (*v)[3];
    // The generator's limits: hits that never heal and a first round that cannot wrap.
    if (hit1 < 0 || hit1 > (1 << 30) || hit2 < 0 || hit2 > (1 << 30)) return "a hit outside 0 to 2^30";
    if (hit1 == 0 && hit2 == 0) return "both hits 0: the duel is never decided";
    // The lowest health less the largest hit is -2^30 - 2^30 = -2^31, which is still a 32-bit
    // value.
    if (health1 < -(1 << 30) || health2 < -(1 << 30)) return "a health below -2^30";
    return "";
}

std::string check_formula(const std::string& text) {
    const std::optional<std::vector<int64_t>> v = parse_numbers(text, 6);
    if (!v) return "not six 32-bit integers";
    // The first and the last number take no part in the test beyond the 32 bits that the parser
    // asks of them.
    const int64_t x2 = (*v)[1], x3 = (*v)[2], x4 = (*v)[3], x5 = (*v)[4];
    const int64_t doubled = x2 > 2 * x4 ? x2 * x2 : 2 * x4 * (x5 > x3 ? x5 - x3 : x3 - x5);
    if (!in_32_bits(x5 - x3) || !in_32_bits(doubled)) return "products beyond 32 bits";
    return "";
}

// ---- Problem G: the length and the text ------------------------------------------------------

std::optional<std::string> parse_text(const std::string& text) {
    const std::vector<std::string> w = words(text);
    if (w.empty() || w.size() > 2) return std::nullopt;
    const std::optional<int64_t> length = integer(w[0]);
    // With length 0 there is no second word, so one word alone is read as an empty body. text_text
    // writes that case as 0 and a blank line, which reads back the same.
    const std::string body = w.size() == 2 ? w[1] : "";
    if (!length || *length != static_cast<int64_t>(body.size())) return std::nullopt;
    return body;
}

std::string text_text(const std::string& body) { return std::to_string(body.size()) + "\n" + body + "\n"; }

std::string check_text(const std::string& text) {
    const std::optional<std::string> body = parse_text(text);
    if (!body) return "not the length L and a word of L characters";
    if (body->size() > static_cast<size_t>(gen::kTextMaxLength))
        return "more than " + std::to_string(gen::kTextMaxLength) + " characters";
    return "";
}

}  // namespace

std::optional<std::vector<std::vector<size_t>>> hundred_split(const std::vector<int32_t>& values, int64_t budget) {
    // Counts of each value 1..100; the largest value left opens the next group, which is
    // completed by values no larger, taken in falling order so that each group is tried once.
    std::vector<int32_t> count(101, 0);
    int64_t total = 0;
    bool zeros = false;
    for (int32_t v : values) {
        if (v < 0 || v > 100) return std::nullopt;
        if (v == 0) zeros = true;
        else ++count[static_cast<size_t>(v)];
        total += v;
    }
    // Zeros are added to a group at the end, so a list of zeros alone has no group to take them
    // and is refused. An empty list passes and gives a split with no groups.
    if (total % 100 != 0 || (zeros && total == 0)) return std::nullopt;
    std::vector<std::vector<int32_t>> groups;
    std::set<std::string> dead;              // counts (one byte each) from which no split exists
    const auto key = [&] { return std::string(count.begin(), count.end()); };
    bool out_of_budget = false;

    std::function<bool()> split;
    // Completes the group last opened, which still lacks `need`, then hands over to `split` for
    // the next one. On success everything stays in place, so `groups` holds the answer; on failure
    // the counts and the group are as they were at the call.
    std::function<bool(int32_t, int32_t)> fill = [&](int32_t need, int32_t largest) -> bool {
        // Each call of `fill` costs one unit. Once the budget is spent, the flag ends the loops of
        // all callers too, so the search unwinds at once.
        if (--budget < 0) {
            out_of_budget = true;
            return false;
        }
        if (need == 0) return split();
        for (int32_t w = std::min(need, largest); w >= 1 && !out_of_budget; --w) {
            if (count[static_cast<size_t>(w)] == 0) continue;
            --count[static_cast<size_t>(w)];
            groups.back().push_back(w);
            if (fill(need - w, w)) return true;
            // groups.back() is this group again, because a failed `split` has removed the group it
            // opened.
            groups.back().pop_back();
            ++count[static_cast<size_t>(w)];
        }
        return false;
    };
    // The largest value left must belong to some group, so it alone is tried as the opener and no
    // other choice is needed. For 60 30 40 70 it opens with 70, takes 30, then opens with 60 and
    // takes 40.
    split = [&]() -> bool {
        int32_t v = 100;
        while (v >= 1 && count[static_cast<size_t>(v)] == 0) --v;
        if (v == 0) return true;
        // What can still be split depends on the counts alone, not on the groups already made, so
        // a state that failed once fails however it is reached.
        if (dead.count(key())) return false;
        const std::vector<int32_t> before = count;
        --count[static_cast<size_t>(v)];
        groups.push_back({v});
        if (fill(100 - v, v)) return true;
        groups.pop_back();
        // Puts back the opener as well, so that the key stored below is the one looked up above.
        count = before;
        // A search that ran out of budget proves nothing about this state, so it is not recorded.
        if (!out_of_budget) dead.insert(key());
        return false;
    };
    if (!split()) return std::nullopt;

    // From values back to indices: each value takes the first index of its kind still free.
    std::map<int32_t, std::vector<size_t>> free;
    // Filled from the last index down, so back() gives the first free one. In 60 30 40 70 the
    // groups {70, 30} and {60, 40} become {1, 3} and {0, 2} once sorted.
    for (size_t i = values.size(); i-- > 0;) free[values[i]].push_back(i);
    std::vector<std::vector<size_t>> result;
    for (const std::vector<int32_t>& group : groups) {
        result.emplace_back();
        for (int32_t v : group) {
            result.back().push_back(free[v].back());
            free[v].pop_back();
        }
    }
    // Zeros change no sum, so the first group takes them all. It exists whenever there are zeros,
    // by the test on the total above.
    for (size_t i : free[0]) result.front().push_back(i);
    for (std::vector<size_t>& group : result) std::sort(group.begin(), group.end());
    return result;
}

std::string check_test(const GenRequest& options, const std::string& test) {
    const std::string& l = options.letter;
    if (l == "F") return check_grid(test);
    if (l == "I") return check_signs(test);
    // The text does not say whether a leftover is meant, so the options decide; with a leftover
    // asked for, a list that splits completely is refused.
    if (l == "C") return check_values(test, options.group.leftover > 0);
    if (l == "H") return check_commands(test);
    if (l == "A") return check_duel(test);
    if (l == "D") return check_formula(test);
    if (l == "G") return check_text(test);
    // An unknown letter counts as a failed check, not as a passed one.
    return "no contract for problem " + l;
}

Steps smaller_tests(const std::string& letter, const std::string& test) {
    if (letter == "F") {
        if (const std::optional<GridTest> g = parse_grid(test)) return smaller_grids(*g);
    } else if (letter == "I") {
        if (const std::optional<SignTest> t = parse_signs(test)) {
            // At least one sign stays, as check_signs asks for; the text of G further down may
            // shrink to nothing, so it passes 0 instead.
            auto cuts = std::make_shared<const std::vector<std::pair<int64_t, int64_t>>>(
                sequence_cuts(static_cast<int64_t>(t->signs.size()), 1));
            return {cuts->size(), [signs = *t, cuts](size_t k) {
                        SignTest s = signs;
                        s.signs.erase(static_cast<size_t>((*cuts)[k].first), static_cast<size_t>((*cuts)[k].second));
                        return sign_text(s);
                    }};
        }
    } else if (letter == "C") {
        if (const std::optional<std::vector<int32_t>> values = parse_values(test)) return smaller_value_lists(*values);
    } else if (letter == "H") {
        if (const std::optional<std::vector<Command>> list = parse_commands(test)) return smaller_command_lists(*list);
    } else if (letter == "G") {
        if (const std::optional<std::string> body = parse_text(test)) {
            auto cuts = std::make_shared<const std::vector<std::pair<int64_t, int64_t>>>(
                sequence_cuts(static_cast<int64_t>(body->size()), 0));
            return {cuts->size(), [text = *body, cuts](size_t k) {
                        return text_text(std::string(text).erase(static_cast<size_t>((*cuts)[k].first),
                                                                 static_cast<size_t>((*cuts)[k].second)));
                    }};
        }
    }
    // Reached for a text that does not parse and for letters without a sequence to cut. A and D
    // are among these: their tests shrink through numbers and with_number.
    return {};
}

// The place of a number in this list is the index that with_number takes, so both must walk the
// test in the same order. The second field is 1 for a jump target, as lines count from 1, and 0
// for the others.
std::vector<Number> numbers(const std::string& letter, const std::string& test) {
    std::vector<Number> list;
    if (letter == "I") {
        if (const std::optional<SignTest> t = parse_signs(test)) list = {{t->unit, 0}, {t->surcharge, 0}};
    } else if (letter == "H") {
        if (const std::optional<std::vector<Command>> commands = parse_commands(test))
            for (const Command& c : *commands) {
                if (c.print) {
                    list.push_back({c.x, 0});
                } else {
                    list.push_back({c.a, 1});
                    list.push_back({c.b, 0});
                }
            }
    } else if (letter == "A" || letter == "D") {
        if (const std::optional<std::vector<int64_t>> v = parse_numbers(test, letter == "A" ? 4 : 6))
            for (int64_t x : *v) list.push_back({x, 0});
    }
    return list;
}

// Replaces one number and writes the test anew; whether the new value keeps the contract is not
// looked at here.
std::string with_number(const std::string& letter, const std::string& test, size_t index, int64_t value) {
    if (letter == "I") {
        std::optional<SignTest> t = parse_signs(test);
        if (!t || index > 1) return test;
        (index == 0 ? t->unit : t->surcharge) = value;
        return sign_text(*t);
    }
    if (letter == "H") {
        std::optional<std::vector<Command>> commands = parse_commands(test);
        if (!commands) return test;
        // Counts as numbers does: for print 4, jump 1 2, print 6 the print values have the indices
        // 0 and 3, the jump's target 1 and its repeat count 2.
        size_t at = 0;
        for (Command& c : *commands) {
            if (c.print) {
                if (at++ == index) c.x = value;
            } else {
                if (at++ == index) c.a = value;
                if (at++ == index) c.b = value;
            }
        }
        return commands_text(*commands);
    }
    if (letter == "A" || letter == "D") {
        std::optional<std::vector<int64_t>> v = parse_numbers(test, letter == "A" ? 4 : 6);
        if (!v || index >= v->size()) return test;
        (*v)[index] = value;
        return numbers_text(*v);
    }
    return test;
}

std::vector<GenRequest> smaller_options(const GenRequest& options) {
    // One size s on a ladder of about 1.5 times per rung caps every size option at once.
    std::vector<GenRequest> list;
    // Holds the given options from the start, so they are not offered as smaller than themselves.
    std::set<std::string> seen{gen_command_line(options)};
    // The sizes run 1, 2, 3, 4, 6, 9, 13, 19 and so on, so the list starts with the smallest
    // requests. The 64-bit type lets s step past the bound without wrapping.
    for (int64_t s = 1; s < (int64_t{1} << 31); s = s < 4 ? s + 1 : s + s / 2) {
        const auto cap = [s](int32_t v) { return static_cast<int32_t>(std::min<int64_t>(v, s)); };
        GenRequest r = options;
        bool below = false;                  // some size is still cut by s
        const auto lower = [&](int32_t& v) {
            if (v > s) below = true;
            v = cap(v);
        };
        const std::string& l = options.letter;
        if (l == "F") {
            // A side of 0 is one not given, and it stays 0; then max_side is what has to be
            // capped.
            if (r.grid.rows) lower(r.grid.rows);
            if (r.grid.cols) lower(r.grid.cols);
            if (!r.grid.rows || !r.grid.cols) lower(r.grid.max_side);
        } else if (l == "I") {
            lower(r.sign.length ? r.sign.length : r.sign.max_length);
        } else if (l == "H") {
            lower(r.command.commands ? r.command.commands : r.command.max_commands);
        } else if (l == "G") {
            // Here 0 is a length in its own right, so only a negative value stands for one not
            // given, unlike the sign length above.
            lower(r.text.length >= 0 ? r.text.length : r.text.max_length);
        } else if (l == "C") {
            if (r.group.values) {
                lower(r.group.values);
            } else if (r.group.groups) {
                lower(r.group.groups);
            } else if (s < 4) {
                // With neither values nor groups given, the rungs 1 to 3 set a number of groups
                // themselves. That counts as a cut, so the loop goes on even if nothing else is
                // lowered.
                r.group.groups = static_cast<int32_t>(s);   // drawn from 1..4 otherwise
                below = true;
            }
            lower(r.group.max_parts);
            lower(r.group.zeros);
        } else if (l == "D") {
            lower(r.formula.max_value);
        } else {
            return list;                     // A: the numbers themselves are lowered instead
        }
        // Once s cuts nothing, a larger s cuts nothing either and would only repeat the given
        // options.
        if (!below) break;
        // A cap can make options disagree with each other, so each request is checked before it is
        // offered; neighbouring rungs may also give the same command line, which is kept once.
        if (check_request(r).empty() && seen.insert(gen_command_line(r)).second) list.push_back(r);
    }
    return list;
}

std::string size_of(const std::string& letter, const std::string& test) {
    if (letter == "F") {
        if (const std::optional<GridTest> g = parse_grid(test))
            return std::to_string(g->n) + " x " + std::to_string(g->m);
    } else if (letter == "I") {
        if (const std::optional<SignTest> t = parse_signs(test))
            return plural(static_cast<int64_t>(t->signs.size()), "sign", "signs");
    } else if (letter == "C") {
        if (const std::optional<std::vector<int32_t>> v = parse_values(test))
            return plural(static_cast<int64_t>(v->size()), "value", "values");
    } else if (letter == "H") {
        if (const std::optional<std::vector<Command>> c = parse_commands(test))
            return plural(static_cast<int64_t>(c->size()), "command", "commands");
    } else if (letter == "G") {
        if (const std::optional<std::string> body = parse_text(test))
            return plural(static_cast<int64_t>(body->size()), "character", "characters");
    } else if (letter == "A") {
        return "one duel";
    } else if (letter == "D") {
        return "six values";
    }
    // A text that its parser refuses still gets a size, told in bytes; so does a test of an
    // unknown letter.
    return plural(static_cast<int64_t>(test.size()), "byte", "bytes");
}

}  // namespace shrink
