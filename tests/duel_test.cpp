// Problem A: a_duel_a and a_duel_b.
#include "harness.hpp"

#include <map>

namespace {

// Runs the two duel programs on given inputs and compares their answers byte for byte, including
// the line end that a_duel_a writes and a_duel_b does not. The table covers early and late
// decisions, draws and 32-bit wrapping; the tests after it take a duel without end and one of 2^31
// - 1 rounds. The last test plays random duels in its own 64-bit loop and holds both programs to
// that result.
struct Case {
    const char* name;
    std::string input;
    std::map<std::string, std::string> out;   // program -> exact bytes of "a.out"
};

// The input gives hit and health of the first side, then of the second. For "2 10 3 5" the healths
// go 10, 7, 4, 1 and 5, 3, 1, -1, so the first side wins in round 3.
const Case kCases[] = {
    {"both health values reach 0 in round 1", "1 1 1 1\n",
     {{"a_duel_a", "DRAW\n"}, {"a_duel_b", "DRAW"}}},
    {"first side exactly 0 after round 1", "5 3 3 10\n",
     {{"a_duel_a", "LOSE\n"}, {"a_duel_b", "LOSE"}}},
    {"decided in round 3", "2 10 3 5\n", {{"a_duel_a", "WIN\n"}, {"a_duel_b", "WIN"}}},
    {"decided in round 999, the last one a_duel_a judges", "1 999 1 5000\n",
     {{"a_duel_a", "LOSE\n"}, {"a_duel_b", "LOSE"}}},
    {"undecided after round 999", "1 1000 1 5000\n", {{"a_duel_a", ""}, {"a_duel_b", "LOSE"}}},
    {"the same limit, sides exchanged", "1 5000 1 1000\n",
     {{"a_duel_a", ""}, {"a_duel_b", "WIN"}}},
    {"the state before round 1 is never judged", "1 0 0 0\n",
     {{"a_duel_a", "DRAW\n"}, {"a_duel_b", "DRAW"}}},
    {"negative hit values heal", "-1 1 0 5\n", {{"a_duel_a", ""}, {"a_duel_b", "WIN"}}},
    {"tokens across lines and blanks", "  2\n10\t3\n\n5", {{"a_duel_a", "WIN\n"}, {"a_duel_b", "WIN"}}},
    {"health wraps: 2147483647 + 1 is -2^31", "-1 1 0 2147483647\n",
     {{"a_duel_a", "WIN\n"}, {"a_duel_b", "WIN"}}},
    {"a hit of -2147483648 wraps the other side below 0", "-2147483648 5 0 1\n",
     {{"a_duel_a", "WIN\n"}, {"a_duel_b", "WIN"}}},
    {"empty file: all four are 0, both sides fall at once", "", {{"a_duel_a", "DRAW\n"}, {"a_duel_b", "DRAW"}}},
};

TEST(Duel, Cases) {
    for (const Case& c : kCases)
        for (const auto& [program, expected] : c.out) {
            SCOPED_TRACE(std::string(c.name) + " / " + program);
            expect_answer(run_program(program, "a", c.input), expected);
        }
}

TEST(Duel, ZeroHitsAfterRoundOne) {
    // a_duel_a gives up after its 999 rounds (specified: empty answer, status 0);
    // a_duel_b would play forever, so it refuses.
    expect_answer(run_program("a_duel_a", "a", "0 5 0 5\n"), "");
    expect_refused(run_program("a_duel_b", "a", "0 5 0 5\n"), "a_duel_b");
}

TEST(Duel, LongDuelWrapsToAnEnd) {
    // A hit of 1 against 2147483647 health takes 2^31 - 1 rounds: a_duel_b must finish it.
    expect_answer(run_program("a_duel_b", "a", "1 2147483647 0 2147483647\n"), "WIN");
}

TEST(Duel, AgreesWithAModel) {
    Rng rng(20261220);
    for (int k = 0; k < 300; ++k) {
        const int64_t hit1 = rng.range(-3, 40), health1 = rng.range(-5, 3000);
        const int64_t hit2 = rng.range(-3, 40), health2 = rng.range(-5, 3000);
        int64_t h1 = health1, h2 = health2;
        std::string word;
        int64_t round = 0;
        // The limit only cuts off duels in which neither hit is positive: a hit of at least 1
        // brings health of at most 3000 down within 3000 rounds.
        while (word.empty() && round < 5000) {
            ++round;
            h1 -= hit2;
            h2 -= hit1;
            // Both blows have landed by now, and the double fall must be tested first, or "1 1 1
            // 1" would give LOSE instead of DRAW.
            if (h1 <= 0 && h2 <= 0) word = "DRAW";
            else if (h1 <= 0) word = "LOSE";
            else if (h2 <= 0) word = "WIN";
        }
        if (word.empty()) continue;                 // left to the wrap-around test above
        const std::string input = std::to_string(hit1) + " " + std::to_string(health1) + " " +
                                  std::to_string(hit2) + " " + std::to_string(health2) + "\n";
        SCOPED_TRACE("a.in: " + input);
        // A word found in round 1000 or later is expected from a_duel_b alone; a_duel_a must then
        // answer with an empty file.
        expect_answer(run_program("a_duel_a", "a", input), round <= 999 ? word + "\n" : "");
        expect_answer(run_program("a_duel_b", "a", input), word);
    }
}

}  // namespace
