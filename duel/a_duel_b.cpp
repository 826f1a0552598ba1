// a_duel_b: answers problem A (a duel of two sides that lower each other's health value
// every round) by playing the rounds one by one and judging the health values after each.
// Differs from a_duel_a in two points: it has no round limit, so it also answers duels
// decided after round 999; and it writes its word with no line end.
#include <cstdint>
#include <cstdio>
#include <iostream>

static int refuse(const char* why) {
    std::fprintf(stderr, "a_duel_b: %s\n", why);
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

    for (;;) {
        health1 = minus(health1, hit2);     // both sides hit at once
        health2 = minus(health2, hit1);
        if (health1 <= 0 && health2 <= 0) { std::cout << "DRAW"; return 0; }
        if (health1 <= 0) { std::cout << "LOSE"; return 0; }
        if (health2 <= 0) { std::cout << "WIN"; return 0; }
        // With no limit, only two zero hit values keep a duel going forever; any non-zero
        // hit value wraps the other health value to 0 or below within 2^32 rounds.
        if (hit1 == 0 && hit2 == 0) return refuse("the duel is never decided: both hit values are 0");
    }
}
