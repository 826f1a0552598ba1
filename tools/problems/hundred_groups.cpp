// Problem C, hundred_groups: "n", then the n values on one line.
#include "hundred_groups.hpp"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "modules.hpp"
#include "text.hpp"

namespace problems {

namespace {

constexpr int64_t kValues = 127;             // the tables of c_rounds

enum : size_t { kGroups, kParts, kValueCount, kZeros, kLeftover };

// 100 as k positive parts (1 <= k <= 100): k - 1 distinct cut points out of 1..99.
std::vector<int32_t> parts_of_100(Rng& rng, int32_t k) {
    std::vector<int32_t> cuts(99);
    for (int32_t i = 0; i < 99; ++i) cuts[static_cast<size_t>(i)] = i + 1;
    for (int32_t t = 0; t < k - 1; ++t)
        std::swap(cuts[static_cast<size_t>(t)], cuts[static_cast<size_t>(rng.range(t, 98))]);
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

std::string write(const std::vector<int32_t>& values) {
    std::string s = std::to_string(values.size()) + "\n";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) s += ' ';
        s += std::to_string(values[i]);
    }
    return s + "\n";
}

std::optional<Fault> read(const std::string& test, std::vector<int32_t>& values) {
    std::vector<std::string_view> lines, f;
    if (auto fault = text::split_lines(test, lines)) return fault;
    if (lines.empty()) return Fault{0, "an empty file: no count n"};
    int64_t n = 0;
    if (auto fault = text::integer_in(lines[0], 1, "the value count n", 0, kValues, n)) return fault;
    if (lines.size() != 2)
        return Fault{0, text::plural(static_cast<int64_t>(lines.size()), "line", "lines") + ", not 2 (n, the values)"};
    values.clear();
    if (n == 0) {
        if (!lines[1].empty()) return Fault{2, "values after a count of 0"};
        return std::nullopt;
    }
    if (auto fault = text::fields(lines[1], 2, static_cast<size_t>(n), std::to_string(n) + " values", f)) return fault;
    for (size_t i = 0; i < f.size(); ++i) {
        int64_t v = 0;
        if (auto fault = text::integer_in(f[i], 2, "value " + std::to_string(i + 1), 0, 100, v)) return fault;
        values.push_back(static_cast<int32_t>(v));
    }
    return std::nullopt;
}

// The values without the one at `skip`.
std::vector<int32_t> without(const std::vector<int32_t>& values, size_t skip) {
    std::vector<int32_t> rest;
    for (size_t i = 0; i < values.size(); ++i)
        if (i != skip) rest.push_back(values[i]);
    return rest;
}

// How a test may split: completely, or but for one leftover value 1..99.
enum class Split { complete, leftover, either };

// A split of the values as `mode` allows; indices refer to `values`.
std::optional<std::vector<std::vector<size_t>>> split_of(const std::vector<int32_t>& values, Split mode) {
    if (mode != Split::leftover)
        if (std::optional<std::vector<std::vector<size_t>>> split = hundred_split(values)) return split;
    if (mode == Split::complete) return std::nullopt;
    std::set<int32_t> tried;
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] < 1 || values[i] > 99 || !tried.insert(values[i]).second) continue;
        if (std::optional<std::vector<std::vector<size_t>>> split = hundred_split(without(values, i))) {
            for (std::vector<size_t>& group : *split)
                for (size_t& at : group) at += at >= i;
            return split;
        }
    }
    return std::nullopt;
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
    const std::optional<std::vector<std::vector<size_t>>> split = split_of(values, Split::either);
    if (split) {
        const int64_t groups = static_cast<int64_t>(split->size());
        for (const auto& [from, length] : text::sequence_cuts(groups, 0)) {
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
                    const size_t i = std::min(group[a], group[b]), j = std::max(group[a], group[b]);
                    if (values[i] != 0 && values[j] != 0) steps.push_back({{j}, i});
                }
    auto list = std::make_shared<const std::vector<Step>>(std::move(steps));
    return {list->size(), [values, list](size_t k) {
                const Step& step = (*list)[k];
                std::vector<int32_t> rest;
                for (size_t i = 0; i < values.size(); ++i) {
                    if (std::find(step.dropped.begin(), step.dropped.end(), i) != step.dropped.end()) continue;
                    rest.push_back(i == step.merged_into ? values[i] + values[step.dropped[0]] : values[i]);
                }
                return write(rest);
            }};
}

class HundredGroups final : public Module {
public:
    HundredGroups() {
        letter = "C";
        folder = "hundred_groups";
        about = "values that split into hundred groups (problem C)";
        largest_test = "127 values, the most c_rounds takes";
        unit = "values";
        options = {
            {"groups", "hundred groups (default: drawn from 1..4)", std::nullopt, 1, kValues, false, true},
            {"parts", "most values in one group", 4, 1, 100},
            {"values", "exactly this many values, in hundred groups (default: from --groups)", std::nullopt, 1,
             kValues, false, true},
            {"zeros", "extra values 0", 0, 0, kValues},
            {"leftover", "one more value 1..99, so that no split exists (0: none)", 0, 0, 99},
        };
        programs = {{"c_sum", 0, false}, {"c_rounds", kValues, false}, {"c_search", 0}};
    }

    std::string check_options(const Values& v) const override {
        if (v[kGroups] && v[kValueCount]) return "--groups and --values cannot go together: --values sets the count";
        const int64_t groups = v[kGroups] ? *v[kGroups] : 4;
        const int64_t most = (v[kValueCount] ? *v[kValueCount] : groups * get(*this, v, kParts)) +
                             get(*this, v, kZeros) + (get(*this, v, kLeftover) > 0);
        if (most > kValues)
            return "up to " + std::to_string(most) + " values: more than the " + std::to_string(kValues) +
                   " that c_rounds takes";
        return "";
    }

    Values largest(Values v) const override {
        v[kValueCount] = kValues - get(*this, v, kZeros) - (get(*this, v, kLeftover) > 0);
        return v;
    }

    std::string generate(Rng& rng, const Values& v) const override {
        const int64_t parts = get(*this, v, kParts);
        std::vector<int32_t> values;
        if (v[kValueCount]) {
            for (int64_t remaining = *v[kValueCount]; remaining > 0;) {
                const int64_t k = std::min(rng.range(1, parts), remaining);
                for (int32_t x : parts_of_100(rng, static_cast<int32_t>(k))) values.push_back(x);
                remaining -= k;
            }
        } else {
            const int64_t groups = v[kGroups] ? *v[kGroups] : rng.range(1, 4);
            for (int64_t g = 0; g < groups; ++g)
                for (int32_t x : parts_of_100(rng, static_cast<int32_t>(rng.range(1, parts)))) values.push_back(x);
        }
        for (int64_t z = 0; z < get(*this, v, kZeros); ++z) values.push_back(0);
        if (const int64_t leftover = get(*this, v, kLeftover); leftover > 0)
            values.push_back(static_cast<int32_t>(leftover));
        for (size_t i = values.size(); i > 1; --i)
            std::swap(values[i - 1], values[static_cast<size_t>(rng.range(0, static_cast<int64_t>(i) - 1))]);
        return write(values);
    }

    // Values 0 to 100 that split into hundred groups, or do so but for one value left over.
    std::optional<Fault> check_test(const std::string& test) const override {
        std::vector<int32_t> values;
        if (auto fault = read(test, values)) return fault;
        if (!split_of(values, Split::either))
            return Fault{2, "the values split into hundred groups neither completely nor but for one value"};
        return std::nullopt;
    }

    std::string check_kind(const std::string& test, const Values& v) const override {
        std::vector<int32_t> values;
        if (read(test, values)) return "not a test of problem C";
        const bool leftover = get(*this, v, kLeftover) > 0;
        if (!split_of(values, leftover ? Split::leftover : Split::complete))
            return leftover ? "the values do not split into hundred groups and one value left over"
                            : "the values do not split into hundred groups";
        return "";
    }

    std::string size_of(const std::string& test) const override {
        std::vector<int32_t> values;
        if (read(test, values)) return text::plural(static_cast<int64_t>(test.size()), "byte", "bytes");
        return text::plural(static_cast<int64_t>(values.size()), "value", "values");
    }

    double measure(const std::string& test) const override {
        std::vector<int32_t> values;
        return read(test, values) ? 0 : static_cast<double>(values.size());
    }

    Steps smaller_tests(const std::string& test) const override {
        std::vector<int32_t> values;
        if (read(test, values)) return {};
        return smaller_value_lists(values);
    }

    Values capped(Values v, int64_t s, bool& below) const override {
        below = false;
        if (v[kValueCount]) {
            cap(*this, v, kValueCount, s, below);
        } else if (v[kGroups]) {
            cap(*this, v, kGroups, s, below);
        } else if (s < 4) {
            v[kGroups] = s;                  // drawn from 1..4 otherwise
            below = true;
        }
        cap(*this, v, kParts, s, below);
        cap(*this, v, kZeros, s, below);
        return v;
    }

    std::vector<Values> ladder() const override { return text::count_ladder(*this, kValueCount, kValues, 2); }
};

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
    if (total % 100 != 0 || (zeros && total == 0)) return std::nullopt;
    std::vector<std::vector<int32_t>> groups;
    std::set<std::string> dead;              // counts (one byte each) from which no split exists
    const auto key = [&] {
        std::string k;
        for (int32_t c : count) k += static_cast<char>(c);
        return k;
    };
    bool out_of_budget = false;

    std::function<bool()> split;
    std::function<bool(int32_t, int32_t)> fill = [&](int32_t need, int32_t largest) -> bool {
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
            groups.back().pop_back();
            ++count[static_cast<size_t>(w)];
        }
        return false;
    };
    split = [&]() -> bool {
        int32_t v = 100;
        while (v >= 1 && count[static_cast<size_t>(v)] == 0) --v;
        if (v == 0) return true;
        if (dead.count(key())) return false;
        const std::vector<int32_t> before = count;
        --count[static_cast<size_t>(v)];
        groups.push_back({v});
        if (fill(100 - v, v)) return true;
        groups.pop_back();
        count = before;
        if (!out_of_budget) dead.insert(key());
        return false;
    };
    if (!split()) return std::nullopt;

    // From values back to indices: each value takes the first index of its kind still free.
    std::map<int32_t, std::vector<size_t>> free;
    for (size_t i = values.size(); i-- > 0;) free[values[i]].push_back(i);
    std::vector<std::vector<size_t>> result;
    for (const std::vector<int32_t>& group : groups) {
        result.emplace_back();
        for (int32_t v : group) {
            result.back().push_back(free[v].back());
            free[v].pop_back();
        }
    }
    for (size_t i : free[0]) result.front().push_back(i);
    for (std::vector<size_t>& group : result) std::sort(group.begin(), group.end());
    return result;
}

const Module& hundred_groups() {
    static const HundredGroups module;
    return module;
}

}  // namespace problems
