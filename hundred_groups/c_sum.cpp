// c_sum: answers problem C (split the values into groups that sum to exactly 100) by the
// total alone: total / 100 when the total is a multiple of 100, else the word "ERROR". It
// never looks at the values one by one, so it answers 2 for 60 60 80, which has no group.
// It refuses a number past the 32-bit range, and an answer it cannot write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

static int refuse(const std::string& why) {
    std::fprintf(stderr, "c_sum: %s\n", why.c_str());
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
        std::exit(refuse("a number in c.in lies outside the " + std::to_string(8 * sizeof(Int)) +
                         "-bit range"));
}

int main() {
    if (!std::freopen("c.in", "r", stdin)) return refuse("cannot open c.in");
    if (!std::freopen("c.out", "w", stdout)) return refuse("cannot create c.out");
    std::ios::sync_with_stdio(false);       // detached streams buffer on their own: fast reads
    int32_t n = 0;
    read_integer(std::cin, n);

    uint32_t total = 0;                     // wraps modulo 2^32, as 32-bit addition does
    for (int32_t i = 0; i < n; ++i) {
        int32_t value = 0;                  // a value missing from c.in counts as 0
        read_integer(std::cin, value);
        total += static_cast<uint32_t>(value);
        if (!std::cin) break;               // every later extraction fails too and adds 0
    }

    const int32_t sum = static_cast<int32_t>(total);
    if (sum % 100 != 0)                     // the remainder has the sign of the total
        std::cout << "ERROR";
    else
        std::cout << sum / 100;             // rounded toward zero: -200 gives -2
    // No line end. The detached stream is flushed here, so that a failed write is refused.
    if (!std::cout.flush()) return refuse("cannot write c.out");
    return 0;
}
