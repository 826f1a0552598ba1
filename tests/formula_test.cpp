// Problem D: d_formula.
#include "harness.hpp"

namespace {

// Holds d_formula to exact output bytes, first on a table that includes values wrapping at 32
// bits, then on 300 generated inputs. For those, the test works out the formula again in 64-bit
// integers. It takes its numbers from the same text that the program is given.
struct Case {
    const char* name;
    std::string input;
    std::string out;
};

const Case kCases[] = {
    {"7 > 6: V = 49", "0 7 5 3 9 0\n", "24.5\n"},
    {"6 = 2 * 3 takes the second case", "0 6 5 3 9 0\n", "12.0\n"},
    {"the difference is taken as an absolute value", "0 6 9 3 5 0\n", "12.0\n"},
    {"x1 and x6 do not matter", "99 7 5 3 9 -99\n", "24.5\n"},
    {"1 > 0: V = 1", "0 1 0 0 0 0\n", "0.5\n"},
    {"0 > 0 fails: V = 0", "0 0 0 0 0 0\n", "0.0\n"},
    {"a negative V is written with its sign", "0 -10 0 -3 2 0\n", "-6.0\n"},
    {"the largest square that fits", "0 46340 0 0 0 0\n", "1073697800.0\n"},
    // Outside the contract, but 32-bit and the same on every word size: 46341^2 wraps to
    // the odd -2147479015, whose remainder -1 gives the digit -5.
    {"a square that wraps is odd and negative", "0 46341 0 0 0 0\n", "-1073739507.-5\n"},
    {"2 * x4 wraps: 2 * 1073741824 is -2^31", "0 5 0 1073741824 0 0\n", "12.5\n"},
    {"the second case's products wrap", "0 0 0 3 1000000000 0\n", "852516352.0\n"},
    {"an empty file reads as zeros", "", "0.0\n"},
};

TEST(Formula, Cases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        expect_answer(run_program("d_formula", "d", c.input), c.out);
    }
}

TEST(Formula, AgreesWithTheFormulaOnRandomInputs) {
    Rng rng(20261220);
    for (int k = 0; k < 300; ++k) {
        const std::string input = generated(rng, "D", {{"max-value", 300}});
        const std::vector<std::string> t = tokens_of(input);
        int64_t x[6];
        for (int i = 0; i < 6; ++i) x[i] = std::stoll(t[i]);
        // The comparison is strict: for "0 6 5 3 9 0", 6 > 6 fails, so v is 6 * |9 - 5| = 24.
        const int64_t v = x[1] > 2 * x[3] ? x[1] * x[1] : 2 * x[3] * (x[4] > x[2] ? x[4] - x[2] : x[2] - x[4]);
        // 49 gives 24 and remainder 1, hence "24.5". Only the square can be odd, and it is not
        // negative, so the digit here is 0 or 5, without a sign of its own.
        const std::string want = std::to_string(v / 2) + "." + std::to_string(5 * (v % 2)) + "\n";
        SCOPED_TRACE("d.in: " + input);
        expect_answer(run_program("d_formula", "d", input), want);
    }
}

}  // namespace
