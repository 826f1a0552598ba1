// i_split_a: answers problem I (the least cost of covering a sign string with inverted
// segments) by the prefix recurrence over split points, in one pass: the best split point
// for a piece outside every segment and for an inverted segment are kept as two running
// minima. Differs from i_split_b only in that recurrence (i_split_b tries every split
// point, in O(n^2)); both write the cheapest cover cost for costs of either sign.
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

static int refuse(const std::string& why) {
    std::fprintf(stderr, "i_split_a: %s\n", why.c_str());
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

static int64_t minus(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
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

    // cur is f(i - 1) at the start of step i; the best terms are the minima over the split
    // points j < i of f(j) - a * M(j) and f(j) - a * P(j). 2^61 - 1 is replaced in step 1.
    // For n <= 0 no step runs and the answer is 0.
    int64_t best_minus = 2305843009213693951, best_plus = 2305843009213693951;
    int64_t cur = 0;
    for (int32_t i = 1; i <= n; ++i) {
        best_minus = smaller(best_minus, minus(cur, times(a, minus_prefix[i - 1])));
        best_plus = smaller(best_plus, minus(cur, times(a, plus_prefix[i - 1])));
        const int64_t x = add(add(add(a, b), times(a, plus_prefix[i])), best_plus);
        const int64_t y = add(best_minus, times(a, minus_prefix[i]));
        cur = smaller(y, x);
    }
    output << cur << std::endl;
    if (!output.flush()) return refuse("cannot write i.out");
    return 0;
}
