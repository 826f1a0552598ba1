// i_bits_b: answers problem I (the least cost of covering a sign string with inverted
// segments): reads the signs into a packed bit vector (a set bit is a '-'), then tries,
// for every position, every segment that ends there.
// Differs from i_bits_a only in the solver routine: it tries segments of every length,
// one position included, in O(n^2), so it writes the cheapest cover cost for costs of
// either sign.
// It refuses a count past the 32-bit range, a cost past the 64-bit range, and an answer it
// cannot write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <string>
#include <vector>

static int refuse(const std::string& why) {
    std::fprintf(stderr, "i_bits_b: %s\n", why.c_str());
    return 1;
}

// Reads one integer as scanf's "%d" (or "%lld") does: white space skipped, an optional
// sign, then the digits up to the first other character, which stays unread. Returns what
// scanf returns: 1; 0 when no digit follows (a sign is taken, the value stays as it was);
// EOF when the input ends before anything but white space. A number outside the type's
// range, whose conversion scanf leaves to the C library, is refused: the program ends there.
template <typename Int>
static int scan_integer(Int& value) {
    int c = std::getc(stdin);
    while (c == ' ' || (c >= '\t' && c <= '\r')) c = std::getc(stdin);
    if (c == EOF) return EOF;
    const bool negative = c == '-';
    if (c == '-' || c == '+') c = std::getc(stdin);
    if (c < '0' || c > '9') {
        if (c != EOF) std::ungetc(c, stdin);
        return 0;
    }
    const uint64_t limit = uint64_t{std::numeric_limits<Int>::max()} + (negative ? 1 : 0);
    uint64_t magnitude = 0;
    for (; c >= '0' && c <= '9'; c = std::getc(stdin)) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (magnitude > (limit - digit) / 10)
            std::exit(refuse("a number in i.in lies outside the " +
                             std::to_string(8 * sizeof(Int)) + "-bit range"));
        magnitude = magnitude * 10 + digit;
    }
    if (c != EOF) std::ungetc(c, stdin);
    value = static_cast<Int>(negative ? 0 - magnitude : magnitude);
    return 1;
}

// Costs are signed 64-bit and wrap modulo 2^64, as two's-complement sums and products do.
static int64_t add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

static int64_t times(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// Entry i of the prefix cost ends as the cheapest cost of positions 0 to i.
static int64_t solve(int64_t a, int64_t b, const std::vector<bool>& minus_bits) {
    const int32_t n = static_cast<int32_t>(minus_bits.size());
    if (n == 0) return 0;                   // the empty string costs nothing; there is no entry n - 1
    std::vector<int64_t> prefix_cost(n, 2305843009213693951);   // 2^61 - 1
    for (int32_t i = 0; i < n; ++i) {
        int64_t cur = add(i == 0 ? 0 : prefix_cost[i - 1], times(a, minus_bits[i] ? 1 : 0));
        prefix_cost[i] = cur;
        int64_t plus = 0;                   // number of '+' among positions j to i
        for (int32_t j = i; j >= 0; --j) {  // the segment j to i
            plus = plus + (minus_bits[j] ? 0 : 1);
            const int64_t candidate = add(add(add(j == 0 ? 0 : prefix_cost[j - 1], b), a), times(a, plus));
            if (candidate < cur) cur = candidate;
            prefix_cost[i] = cur;
        }
    }
    return prefix_cost[n - 1];
}

int main() {
    if (!std::freopen("i.in", "r", stdin)) return refuse("cannot open i.in");
    if (!std::freopen("i.out", "w", stdout)) return refuse("cannot create i.out");
    int32_t n = 0;
    scan_integer(n);
    if (n < 0) return refuse("a negative number of signs: " + std::to_string(n));
    // A 32-bit program holds at most 2 GiB: the bit vector (a 32-bit word per 32 signs) and
    // the prefix cost (8 bytes a sign) must fit in it, on every word size.
    const int64_t bytes = 4 * ((int64_t{n} + 31) / 32) + 8 * int64_t{n};
    if (bytes > (int64_t{1} << 31))
        return refuse(std::to_string(n) +
                      " signs need more than the 2 GiB a 32-bit program can hold");
    try {
        std::vector<bool> minus_bits(n);    // all clear
        for (int32_t i = 0; i < n; ++i) {
            char c = 0;
            // A read fails only at the end of the file, leaving c at 0, a '+' like a clear bit;
            // every later read fails too, so the bits from here on stay clear as created.
            if (std::scanf(" %c", &c) != 1) break;  // white space before the sign is skipped
            minus_bits[i] = c == '-';       // every other character counts as '+'
        }
        int64_t a = 0, b = 0;
        if (scan_integer(a) == 1) scan_integer(b);
        std::printf("%lld\n", static_cast<long long>(solve(a, b, minus_bits)));
    } catch (const std::exception&) {       // std::bad_alloc or std::length_error
        return refuse(std::to_string(n) + " signs do not fit in memory");
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return refuse("cannot write i.out");
    return 0;
}
