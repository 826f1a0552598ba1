// i_dp: answers problem I (the least cost of covering a sign string with inverted segments)
// in one pass: for every position it keeps the cheapest cost with the position outside
// every segment and the cheapest with it inside one, each from the two costs before it.
// A segment may begin only at a '-' (in row 0, 10^18 stands for "inside" at a '+'), so with
// a negative cost it can miss the cheapest cover, and above 10^18 it writes 10^18.
// Reads the signs as one word and writes the answer with no line end.
// It refuses a number past the 64-bit range, and an answer it cannot write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>

struct Row {
    int64_t outside;                        // cheapest with the position outside every segment
    int64_t inside;                         // cheapest with it inside a segment
};

static int64_t n;
static std::string signs;                   // the word read; only its first n characters count
static int64_t unit_cost, segment_surcharge;
static Row cost_table[1000010];

static int refuse(const std::string& why) {
    std::fprintf(stderr, "i_dp: %s\n", why.c_str());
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
        std::exit(refuse("a number in i.in lies outside the " + std::to_string(8 * sizeof(Int)) +
                         "-bit range"));
}

// The answer counts only once it has reached i.out: a failed write is refused.
static int written() {
    return std::cout.flush() ? 0 : refuse("cannot write i.out");
}

// Costs are signed 64-bit and wrap modulo 2^64, as two's-complement sums do.
static int64_t add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

static int64_t smaller(int64_t a, int64_t b) {
    return b < a ? b : a;
}

int main() {
    if (!std::freopen("i.in", "r", stdin)) return refuse("cannot open i.in");
    if (!std::freopen("i.out", "w", stdout)) return refuse("cannot create i.out");
    read_integer(std::cin, n);
    std::cin >> signs;
    read_integer(std::cin, unit_cost);
    read_integer(std::cin, segment_surcharge);
    if (n < 0) return refuse("a negative number of signs: " + std::to_string(n));
    if (n > 1000010) return refuse(std::to_string(n) + " signs exceed the table of 1000010");
    if (n == 0) {                           // the empty string costs nothing; there is no row n - 1
        std::cout << 0;
        return written();
    }
    if (static_cast<int64_t>(signs.size()) < n)
        return refuse("the sign word holds " + std::to_string(signs.size()) + " of the " +
                      std::to_string(n) + " signs");

    if (signs[0] == '-')
        cost_table[0] = {unit_cost, add(unit_cost, segment_surcharge)};
    else                                    // any other sign counts as '+'
        cost_table[0] = {0, 1000000000000000000};   // no segment begins at a '+'
    for (int64_t i = 1; i < n; ++i) {
        const Row before = cost_table[i - 1];
        const int64_t m = smaller(before.outside, before.inside);
        if (signs[i] == '+')                // a '+' only continues an open segment
            cost_table[i] = {m, add(before.inside, unit_cost)};
        else                                // any other sign counts as '-'
            cost_table[i] = {add(m, unit_cost),
                             smaller(before.inside, add(add(m, unit_cost), segment_surcharge))};
    }
    // No line end; written() flushes the stream into i.out.
    std::cout << smaller(cost_table[n - 1].outside, cost_table[n - 1].inside);
    return written();
}
