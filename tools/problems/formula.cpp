// Problem D, formula: six integers x1 .. x6 on one line.
#include <algorithm>
#include <climits>
#include <cmath>

#include "modules.hpp"
#include "text.hpp"

namespace problems {

namespace {

constexpr int64_t kValue = 23170;            // 2 * x4 * |x5 - x3| stays in 32 bits

enum : size_t { kMaxValue, kSquare };

std::string write(const std::vector<int64_t>& x) {
    std::string s;
    for (size_t i = 0; i < x.size(); ++i) {
        if (i > 0) s += ' ';
        s += std::to_string(x[i]);
    }
    return s + "\n";
}

std::optional<Fault> read(const std::string& test, std::vector<int64_t>& x) {
    std::vector<std::string_view> lines, f;
    if (auto fault = text::split_lines(test, lines)) return fault;
    if (lines.size() != 1) return Fault{0, text::plural(static_cast<int64_t>(lines.size()), "line", "lines") + ", not 1"};
    if (auto fault = text::fields(lines[0], 1, 6, "six values x1 .. x6", f)) return fault;
    x.assign(6, 0);
    for (size_t i = 0; i < 6; ++i)
        if (auto fault = text::integer_in(f[i], 1, std::string(1, 'x').append(std::to_string(i + 1)), INT32_MIN, INT32_MAX, x[i]))
            return fault;
    // The solver works in 32 bits: 2 * x4, x5 - x3 and each product must not wrap.
    using i128 = __int128;
    const i128 twice = 2 * i128{x[3]}, apart = i128{x[4]} - x[2];
    const i128 product = x[1] > twice ? i128{x[1]} * x[1] : twice * (apart < 0 ? -apart : apart);
    const auto fits = [](i128 v) { return v >= INT32_MIN && v <= INT32_MAX; };
    if (!fits(twice) || !fits(apart) || !fits(product) || !fits(i128{x[3]} * (apart < 0 ? -apart : apart)))
        return Fault{1, "the formula's products leave 32 bits"};
    return std::nullopt;
}

class Formula final : public Module {
public:
    Formula() {
        letter = "D";
        folder = "formula";
        about = "six integers (problem D)";
        largest_test = "x2 = 46340, x4 = 23169: the largest square in 32 bits";
        unit = "largest value";
        options = {
            {"max-value", "values from -this..this", 20, 0, kValue},
            {"square", "x2 = 46340 and x4 = 23169: the largest square in 32 bits", 0, 0, 1, true},
        };
        programs = {{"d_formula", 0}};
    }

    std::string check_options(const Values&) const override { return ""; }

    Values largest(Values v) const override {
        v[kSquare] = 1;
        return v;
    }

    std::string generate(Rng& rng, const Values& v) const override {
        const int64_t most = get(*this, v, kMaxValue);
        std::vector<int64_t> x(6);
        for (int64_t& value : x) value = rng.range(-most, most);
        if (get(*this, v, kSquare)) {
            x[1] = 46340;                    // 46340^2 = 2147395600, the largest square in 32 bits
            x[3] = 23169;                    // 2 * 23169 < 46340: the first case
        }
        return write(x);
    }

    std::optional<Fault> check_test(const std::string& test) const override {
        std::vector<int64_t> x;
        return read(test, x);
    }

    std::string size_of(const std::string&) const override { return "six values"; }

    // Six values always: what can grow is their magnitude.
    double measure(const std::string& test) const override {
        std::vector<int64_t> x;
        if (read(test, x)) return 0;
        double most = 0;
        for (int64_t v : x) most = std::max(most, std::abs(static_cast<double>(v)));
        return most;
    }

    Steps smaller_tests(const std::string&) const override { return {}; }

    std::vector<Number> numbers(const std::string& test) const override {
        std::vector<int64_t> x;
        if (read(test, x)) return {};
        std::vector<Number> list;
        for (int64_t v : x) list.push_back({v, 0});
        return list;
    }

    std::string with_number(const std::string& test, size_t index, int64_t value) const override {
        std::vector<int64_t> x;
        if (read(test, x) || index >= x.size()) return test;
        x[index] = value;
        return write(x);
    }

    Values capped(Values v, int64_t s, bool& below) const override {
        below = false;
        cap(*this, v, kMaxValue, s, below);
        return v;
    }

    // One size only: the values' range, up to the largest square.
    std::vector<Values> ladder() const override {
        std::vector<Values> list = text::count_ladder(*this, kMaxValue, kValue, 10);
        list.push_back(largest(list.back()));
        return list;
    }
};

}  // namespace

const Module& formula() {
    static const Formula module;
    return module;
}

}  // namespace problems
