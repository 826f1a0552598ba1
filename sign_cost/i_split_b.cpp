// i_split_b: answers problem I (the least cost of covering a sign string with inverted
// segments) by the prefix recurrence over split points, trying every split point for every
// prefix and keeping all prefix answers in a table. Differs from i_split_a only in that
// recurrence (i_split_a keeps two running minima, in O(n)); it is O(n^2), meant for small
// n; both write the cheapest cover cost for costs of either sign.
// It refuses a count past the 32-bit range, a cost past the 64-bit range, and an answer it
// cannot write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

// Opened before main runs, input first, and closed at exit in the reverse order; main
// flushes the answer into i.out itself, so that a failed write is seen and refused.
static std::ifstream input("i.in");
static std::ofstream output("i.out");

static int32_t n;
static int64_t unit_cost, segment_surcharge;
static int64_t minus_prefix[1000001];       // entry i: number of '-' among signs 0 to i - 1
static int64_t plus_prefix[1000001];        // entry i: number of '+' among signs 0 to i - 1
static int64_t prefix_answer[1000001];      // entry i: f(i), the answer for the first i signs

static int refuse(const std::string& why) {
    std::fprintf(stderr, "i_split_b: %s\n", why.c_str());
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

// Costs are signed 64-bit and wrap modulo 2^64, as two's-complement sums and products do.
static int64_t add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

static int64_t times(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

static int64_t smaller(int64_t a, int64_t b) {
    return b < a ? b : a;
}

int main() {
    if (!input.is_open()) return refuse("cannot open i.in");
    if (!output.is_open()) return refuse("cannot create i.out");
    read_integer(input, n);
    if (n > 1000000) return refuse(std::to_string(n) + " signs exceed the tables of 1000000");
    // The answer is entry n: a negative n would read before the table.
    if (n < 0) return refuse("a negative number of signs: " + std::to_string(n));
    minus_prefix[0] = 0;
    plus_prefix[0] = 0;
    for (int32_t i = 1; i <= n; ++i) {
        char c = 0;
        input >> c;                         // white space before the sign is skipped
        plus_prefix[i] = plus_prefix[i - 1] + (c == '+' ? 1 : 0);   // any other character
        minus_prefix[i] = minus_prefix[i - 1] + (c == '-' ? 1 : 0); // counts as neither
    }
    read_integer(input, unit_cost);
    read_integer(input, segment_surcharge);
    const int64_t a = unit_cost, b = segment_surcharge;

    // Signs j - 1 to i - 1 are one piece after split point j - 1: outside every segment
    // (y) or one inverted segment (x).
    prefix_answer[0] = 0;
    for (int32_t i = 1; i <= n; ++i) {
        prefix_answer[i] = 9223372036854775807;
        int64_t running = 9223372036854775807;
        for (int32_t j = 1; j <= i; ++j) {
            const int64_t x = add(times(a, plus_prefix[i] - plus_prefix[j - 1]), add(a, b));
            const int64_t y = times(a, minus_prefix[i] - minus_prefix[j - 1]);
            const int64_t candidate = add(smaller(x, y), prefix_answer[j - 1]);
            running = smaller(running, candidate);
            prefix_answer[i] = running;
        }
    }
    output << prefix_answer[n] << std::endl;
    if (!output.flush()) return refuse("cannot write i.out");
    return 0;
}
