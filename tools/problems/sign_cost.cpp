// Problem I, sign_cost: "n", the sign string as one word, then "A B" (unit cost and segment
// surcharge).
#include <algorithm>
#include <limits>
#include <memory>

#include "modules.hpp"
#include "text.hpp"

namespace problems {

namespace {

constexpr int64_t kLength = 1000000;         // the prefix tables of i_split_a
constexpr int64_t kLowest = std::numeric_limits<int64_t>::min(), kHighest = std::numeric_limits<int64_t>::max();

enum : size_t { kLengthOption, kMaxLength, kMinus, kMinCost, kMaxCost };

struct Signs {
    std::string signs;
    int64_t unit = 0, surcharge = 0;
};

std::string write(const Signs& t) {
    return std::to_string(t.signs.size()) + "\n" + t.signs + "\n" + std::to_string(t.unit) + " " +
           std::to_string(t.surcharge) + "\n";
}

// The generator's bound: every sum a solver forms stays within a few times n * |cost|, and
// is kept below 2^61.
bool costs_fit(uint64_t n, uint64_t cost) { return cost <= (uint64_t{1} << 61) / (4 * (n + 2)); }

// The contract's bound, for a given test: the prefix recurrence evaluated in 128 bits as
// i_split_a does (the prefix answer from two running minima), every term within
// 2^63 - 2^61, which leaves room for the start value 2^61 - 1 of i_bits_a.
bool sums_fit(const std::string& signs, int64_t unit, int64_t surcharge) {
    using i128 = __int128;
    const i128 limit = (i128{1} << 63) - (i128{1} << 61), a = unit, b = surcharge;
    const auto fits = [limit](i128 v) { return v <= limit && v >= -limit; };
    i128 minus = 0, plus = 0, best_outside = 0, best_inside = 0;
    for (char sign : signs) {
        (sign == '-' ? minus : plus) += 1;
        const i128 outside = a * minus + best_outside, inside = a + b + a * plus + best_inside;
        const i128 f = std::min(outside, inside);
        best_outside = std::min(best_outside, f - a * minus);
        best_inside = std::min(best_inside, f - a * plus);
        for (i128 v : {a * minus, a * plus, a + b, outside, inside, best_outside, best_inside})
            if (!fits(v)) return false;
    }
    return true;
}

std::optional<Fault> read(const std::string& test, Signs& t) {
    std::vector<std::string_view> lines, f;
    if (auto fault = text::split_lines(test, lines)) return fault;
    if (lines.empty()) return Fault{0, "an empty file: no count n"};
    int64_t n = 0;
    if (auto fault = text::integer_in(lines[0], 1, "the sign count n", 1, kLength, n)) return fault;
    if (lines.size() != 3) return Fault{0, text::plural(static_cast<int64_t>(lines.size()), "line", "lines") +
                                               ", not 3 (n, the signs, the two costs)"};
    if (static_cast<int64_t>(lines[1].size()) != n)
        return Fault{2, text::plural(static_cast<int64_t>(lines[1].size()), "sign", "signs") + ", not " +
                            std::to_string(n)};
    if (const size_t bad = lines[1].find_first_not_of("+-"); bad != std::string_view::npos)
        return Fault{2, "character " + std::to_string(bad + 1) + " is neither '+' nor '-'"};
    t.signs = lines[1];
    if (auto fault = text::fields(lines[2], 3, 2, "the two costs \"A B\"", f)) return fault;
    if (auto fault = text::integer_in(f[0], 3, "the unit cost A", kLowest, kHighest, t.unit)) return fault;
    if (auto fault = text::integer_in(f[1], 3, "the surcharge B", kLowest, kHighest, t.surcharge)) return fault;
    if (!sums_fit(t.signs, t.unit, t.surcharge))
        return Fault{3, "with these costs the sums of the prefix recurrence leave the 64-bit range"};
    return std::nullopt;
}

class SignCost final : public Module {
public:
    SignCost() {
        letter = "I";
        folder = "sign_cost";
        about = "a sign string and two costs (problem I)";
        largest_test = "1000000 signs, the most i_split_a takes";
        unit = "signs";
        options = {
            {"length", "signs (default: drawn from 1..--max-length)", std::nullopt, 1, kLength, false, true},
            {"max-length", "largest drawn length", 12, 1, kLength, false, true},
            {"minus", "percent of '-' signs", 50, 0, 100},
            {"min-cost", "smallest unit cost and surcharge (below 0 allows negative costs)", 0, kLowest, kHighest},
            {"max-cost", "largest unit cost and surcharge", 10, kLowest, kHighest},
        };
        programs = {{"i_split_a", kLength}, {"i_dp", 1000010, false}, {"i_split_b", kLength},
                    {"i_bits_a", 0},        {"i_bits_b", 0}};
    }

    std::string check_options(const Values& v) const override {
        const int64_t low = get(*this, v, kMinCost), high = get(*this, v, kMaxCost);
        if (low > high) return "the smallest cost is above the largest";
        const int64_t n = v[kLengthOption] ? *v[kLengthOption] : get(*this, v, kMaxLength);
        if (!costs_fit(static_cast<uint64_t>(n), std::max(text::magnitude(low), text::magnitude(high))))
            return "costs this large with " + std::to_string(n) + " signs can leave the 64-bit range";
        return "";
    }

    Values largest(Values v) const override {
        v[kLengthOption] = kLength;
        return v;
    }

    std::string generate(Rng& rng, const Values& v) const override {
        const int64_t n = v[kLengthOption] ? *v[kLengthOption] : rng.range(1, get(*this, v, kMaxLength));
        const auto minus = static_cast<int32_t>(get(*this, v, kMinus));
        Signs t;
        for (int64_t i = 0; i < n; ++i) t.signs += rng.chance(minus) ? '-' : '+';
        const int64_t low = get(*this, v, kMinCost), high = get(*this, v, kMaxCost);
        t.unit = rng.range(low, high);
        t.surcharge = rng.range(low, high);
        return write(t);
    }

    std::optional<Fault> check_test(const std::string& test) const override {
        Signs t;
        return read(test, t);
    }

    std::string size_of(const std::string& test) const override {
        Signs t;
        if (read(test, t)) return text::plural(static_cast<int64_t>(test.size()), "byte", "bytes");
        return text::plural(static_cast<int64_t>(t.signs.size()), "sign", "signs");
    }

    double measure(const std::string& test) const override {
        Signs t;
        return read(test, t) ? 0 : static_cast<double>(t.signs.size());
    }

    Steps smaller_tests(const std::string& test) const override {
        Signs t;
        if (read(test, t)) return {};
        auto cuts = std::make_shared<const std::vector<std::pair<int64_t, int64_t>>>(
            text::sequence_cuts(static_cast<int64_t>(t.signs.size()), 1));
        return {cuts->size(), [t, cuts](size_t k) {
                    Signs s = t;
                    s.signs.erase(static_cast<size_t>((*cuts)[k].first), static_cast<size_t>((*cuts)[k].second));
                    return write(s);
                }};
    }

    std::vector<Number> numbers(const std::string& test) const override {
        Signs t;
        if (read(test, t)) return {};
        return {{t.unit, 0}, {t.surcharge, 0}};
    }

    std::string with_number(const std::string& test, size_t index, int64_t value) const override {
        Signs t;
        if (read(test, t) || index > 1) return test;
        (index == 0 ? t.unit : t.surcharge) = value;
        return write(t);
    }

    Values capped(Values v, int64_t s, bool& below) const override {
        return text::capped_count(*this, std::move(v), kLengthOption, kMaxLength, s, below);
    }

    std::vector<Values> ladder() const override { return text::count_ladder(*this, kLengthOption, kLength, 2); }
};

}  // namespace

const Module& sign_cost() {
    static const SignCost module;
    return module;
}

}  // namespace problems
