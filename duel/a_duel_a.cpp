// a_duel_a: answers problem A (a duel of two sides that lower each other's health value
// every round) by playing the rounds one by one and judging the health values after each.
// Differs from a_duel_b in two points: it gives up after 999 rounds, leaving "a.out" empty,
// so a duel decided after round 999 gets no answer; and it ends its word with a line end.
// It refuses a number past the 32-bit range, and an answer it cannot write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

static int refuse(const std::string& why) {
    std::fprintf(stderr, "a_duel_a: %s\n", why.c_str());
    return 1;
}

// Extracts one integer as >> does, into a variable that holds 0 before. Past the type's
// range >> fails and leaves the nearest limit in it: such a number is refused, and the
// program ends there.
template <typename Int>
static void read_integer(std::istream& in, Int& value) {
    in >> value;
    if (in.fail() && (value == std::numeric_limits<Int>::max() ||
                      value == std::numeric_limits<Int>::min()))
        std::exit(refuse("a number in a.in lies outside the " + std::to_string(8 * sizeof(Int)) +
                         "-bit range"));
}

// The answer counts only once it has reached a.out: a failed write is refused.
static int written() {
    return std::cout.flush() ? 0 : refuse("cannot write a.out");
}

// Health values wrap modulo 2^32, as 32-bit subtraction does.
static int32_t minus(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int main() {
    if (!std::freopen("a.in", "r", stdin)) return refuse("cannot open a.in");
    if (!std::freopen("a.out", "w", stdout)) return refuse("cannot create a.out");
    int32_t hit1 = 0, health1 = 0, hit2 = 0, health2 = 0;
    read_integer(std::cin, hit1);
    read_integer(std::cin, health1);
    read_integer(std::cin, hit2);
    read_integer(std::cin, health2);

    int32_t rounds_left = 999;              // the round limit, this variant's guard
    for (;;) {
        health1 = minus(health1, hit2);     // both sides hit at once
        health2 = minus(health2, hit1);
        if (health1 <= 0 && health2 <= 0) { std::cout << "DRAW" << std::endl; return written(); }
        if (health1 <= 0) { std::cout << "LOSE" << std::endl; return written(); }
        if (health2 <= 0) { std::cout << "WIN" << std::endl; return written(); }
        if (--rounds_left == 0) return 0;   // round 999 undecided: no answer
    }
}
