// a_duel_a: answers problem A (a duel of two sides that lower each other's health value
// every round) by playing the rounds one by one and judging the health values after each.
// Differs from a_duel_b in two points: it gives up after 999 rounds, leaving "a.out" empty,
// so a duel decided after round 999 gets no answer; and it ends its word with a line end.
#include <cstdint>
#include <cstdio>
#include <iostream>

static int refuse(const char* why) {
    std::fprintf(stderr, "a_duel_a: %s\n", why);
    return 1;
}

// Health values wrap modulo 2^32, as 32-bit subtraction does.
static int32_t minus(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int main() {
    if (!std::freopen("a.in", "r", stdin)) return refuse("cannot open a.in");
    if (!std::freopen("a.out", "w", stdout)) return refuse("cannot create a.out");
    int32_t hit1 = 0, health1 = 0, hit2 = 0, health2 = 0;
    std::cin >> hit1 >> health1 >> hit2 >> health2;

    int32_t rounds_left = 999;              // the round limit, this variant's guard
    for (;;) {
        health1 = minus(health1, hit2);     // both sides hit at once
        health2 = minus(health2, hit1);
        if (health1 <= 0 && health2 <= 0) { std::cout << "DRAW" << std::endl; return 0; }
        if (health1 <= 0) { std::cout << "LOSE" << std::endl; return 0; }
        if (health2 <= 0) { std::cout << "WIN" << std::endl; return 0; }
        if (--rounds_left == 0) return 0;   // round 999 undecided: no answer
    }
}
