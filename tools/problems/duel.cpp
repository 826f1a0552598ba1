// Problem A, duel: "hit1 health1 hit2 health2" on one line.
#include <climits>

#include "modules.hpp"
#include "text.hpp"

namespace problems {

namespace {

constexpr int64_t kHit = int64_t{1} << 30;   // hits that never heal, and a first round that cannot wrap
// The lowest health less the largest hit is -2^30 - 2^30 = -2^31, which still fits in 32 bits.
constexpr int64_t kLowHealth = -(int64_t{1} << 30);

// The order must match the options list, which these values index.
enum : size_t { kMinHit, kMaxHit, kMinHealth, kMaxHealth };

// Needs at least four values, in the order hit, health, hit, health.
std::string write(const std::vector<int64_t>& v) {
    return std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + " " +
           std::to_string(v[3]) + "\n";
}

// The vector is resized only once the line is known to have four fields, so after an early fault
// it may still be empty. Callers must test the result before they index it.
std::optional<Fault> read(const std::string& test, std::vector<int64_t>& v) {
    std::vector<std::string_view> lines, f;
    if (auto fault = text::split_lines(test, lines)) return fault;
    if (lines.size() != 1) return Fault{0, text::plural(static_cast<int64_t>(lines.size()), "line", "lines") + ", not 1"};
    if (auto fault = text::fields(lines[0], 1, 4, "four values \"hit1 health1 hit2 health2\"", f)) return fault;
    v.assign(4, 0);
    const char* names[] = {"hit1", "health1", "hit2", "health2"};
    for (size_t i = 0; i < 4; ++i) {
        // Positions 0 and 2 are hits, from 0 to 2^30; positions 1 and 3 are healths, which may be
        // negative.
        const bool hit = i % 2 == 0;
        if (auto fault = text::integer_in(f[i], 1, names[i], hit ? 0 : kLowHealth, hit ? kHit : INT32_MAX, v[i]))
            return fault;
    }
    if (v[0] == 0 && v[2] == 0) return Fault{1, "both hits are 0: the duel is never decided"};
    return std::nullopt;
}

class Duel final : public Module {
public:
    Duel() {
        letter = "A";
        folder = "duel";
        about = "hit and health values of a duel (problem A)";
        largest_test = "hits 1 and health 2147483647: 2^31 - 1 rounds";
        options = {
            {"min-hit", "smallest hit", 0, 0, kHit, false, true},
            {"max-hit", "largest hit (hits are never both 0)", 10, 1, kHit, false, true},
            {"min-health", "smallest health", 1, kLowHealth, INT32_MAX, false, true},
            {"max-health", "largest health", 100, kLowHealth, INT32_MAX, false, true},
        };
        programs = {{"a_duel_b", 0, false}, {"a_duel_a", 0}};
    }

    std::string check_options(const Values& v) const override {
        if (get(*this, v, kMinHit) > get(*this, v, kMaxHit)) return "the smallest hit is above the largest";
        if (get(*this, v, kMinHealth) > get(*this, v, kMaxHealth)) return "the smallest health is above the largest";
        return "";
    }

    // Ranges of a single value leave generate no choice: every seed gives "1 2147483647 1
    // 2147483647". Any ranges already set for hits and health are replaced.
    Values largest(Values v) const override {
        v[kMinHit] = v[kMaxHit] = 1;
        v[kMinHealth] = v[kMaxHealth] = INT32_MAX;
        return v;
    }

    std::string generate(Rng& rng, const Values& v) const override {
        const int64_t low = get(*this, v, kMinHit), high = get(*this, v, kMaxHit);
        const int64_t weakest = get(*this, v, kMinHealth), strongest = get(*this, v, kMaxHealth);
        std::vector<int64_t> d(4);
        // Each draw is a statement of its own, which fixes their order and so the duel that a
        // given random sequence yields.
        d[0] = rng.range(low, high);
        d[1] = rng.range(weakest, strongest);
        d[2] = rng.range(low, high);
        d[3] = rng.range(weakest, strongest);
        // With hits from 0..10 and both drawn as 0, the second is drawn again from 1..10 and the
        // first stays 0. The range is never empty, because the max-hit option starts at 1.
        if (d[0] == 0 && d[2] == 0) d[2] = rng.range(1, high);   // else never decided
        return write(d);
    }

    std::optional<Fault> check_test(const std::string& test) const override {
        std::vector<int64_t> v;
        return read(test, v);
    }

    std::string size_of(const std::string&) const override { return "one duel"; }

    // A duel must have four values, so there is nothing to cut; only numbers and with_number offer
    // ways to change a test.
    Steps smaller_tests(const std::string&) const override { return {}; }

    std::vector<Number> numbers(const std::string& test) const override {
        std::vector<int64_t> v;
        if (read(test, v)) return {};
        return {{v[0], 0}, {v[1], 0}, {v[2], 0}, {v[3], 0}};
    }

    // The index is a position in the list from numbers. An unreadable test or an index of 4 or
    // more returns the test unchanged. The new value is not checked, so the result can be one that
    // read refuses, such as two hits of 0.
    std::string with_number(const std::string& test, size_t index, int64_t value) const override {
        std::vector<int64_t> v;
        if (read(test, v) || index >= v.size()) return test;
        v[index] = value;
        return write(v);
    }

    // Longer duels: both sides hit 1, the health h is about the number of rounds.
    std::vector<Values> ladder() const override {
        std::vector<Values> list;
        for (int64_t h : text::sizes_up_to(INT32_MAX, 10)) {
            // Starts from the defaults at each size, so no step carries anything over from the one
            // before.
            Values v = defaults();
            v[kMinHit] = v[kMaxHit] = 1;
            v[kMinHealth] = v[kMaxHealth] = h;
            list.push_back(v);
        }
        return list;
    }
};

}  // namespace

const Module& duel() {
    static const Duel module;
    return module;
}

}  // namespace problems
