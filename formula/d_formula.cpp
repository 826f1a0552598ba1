// d_formula: answers problem D: from six integers it picks one of two formulas by comparing
// x2 with 2 * x4, computes twice the answer as a 32-bit integer V, and writes V / 2 as a
// whole part, a point and the digit 0 or 5 (with the sign of V on both parts).
// It refuses a number past the 32-bit range, and an answer it cannot write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

static int refuse(const std::string& why) {
    std::fprintf(stderr, "d_formula: %s\n", why.c_str());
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
        std::exit(refuse("a number in d.in lies outside the " + std::to_string(8 * sizeof(Int)) +
                         "-bit range"));
}

// Products and differences are 32-bit and wrap modulo 2^32.
static int32_t times(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

static int32_t minus(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

static int32_t absolute(int32_t a) {
    return a < 0 ? minus(0, a) : a;         // -2^31 stays -2^31, as in 32-bit arithmetic
}

int main() {
    if (!std::freopen("d.in", "r", stdin)) return refuse("cannot open d.in");
    if (!std::freopen("d.out", "w", stdout)) return refuse("cannot create d.out");
    int32_t x1 = 0, x2 = 0, x3 = 0, x4 = 0, x5 = 0, x6 = 0;
    read_integer(std::cin, x1);
    read_integer(std::cin, x2);
    read_integer(std::cin, x3);
    read_integer(std::cin, x4);
    read_integer(std::cin, x5);
    read_integer(std::cin, x6);

    int32_t v;                              // twice the answer
    if (x2 > times(2, x4))
        v = times(x2, x2);
    else
        v = times(2, times(x4, absolute(minus(x5, x3))));

    std::cout << v / 2 << "." << 5 * (v % 2) << std::endl;
    if (!std::cout.flush()) return refuse("cannot write d.out");
    return 0;
}
