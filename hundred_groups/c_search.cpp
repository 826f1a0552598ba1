// c_search: answers problem C (split the values into groups that sum to exactly 100) by a
// random search: the sorted values are dealt one to each of n groups, then each move takes
// one value out of each of two random groups and puts both back at random, until every
// group sums to 0 or 100; the answer is then the number of groups of 100, total / 100.
// Its moves are blind to the penalty, so on larger inputs the search can take very long; a
// search that cannot finish (a value that no group of 0 or 100 can hold, too few groups left
// that hold values) is refused.
// It refuses a number past the 32-bit range, a count of values whose storage would pass
// 2 GiB at 68 bytes a value (before it allocates any), and an answer it cannot write.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct Group {
    std::vector<int32_t> list;
    int32_t sum = 0;
};

// Storage for n values, all of it allocated before the search: the values (4 bytes each),
// the groups (32 bytes each in a 64-bit build, 16 in a 32-bit one) and the heap block of
// each group's one-value list (the allocator's smallest, 32 or 16 bytes): 68 bytes a value,
// or 36 (measured peaks at 20 million values: 1.33 GB and 0.71 GB). The moves add little: a
// list outgrows its first block only past six values. A 32-bit program holds at most 2 GiB;
// the count is held to what 2 GiB take at 68 bytes a value, the same limit in every build.
constexpr int64_t kBytesPerValue = 68;
static_assert(sizeof(int32_t) + sizeof(Group) + 4 * sizeof(void*) <= kBytesPerValue);
constexpr int32_t kMostValues = static_cast<int32_t>((int64_t{1} << 31) / kBytesPerValue);

static int32_t penalty;                     // sum of every group's term, in 32-bit arithmetic

static int refuse(const std::string& why) {
    std::fprintf(stderr, "c_search: %s\n", why.c_str());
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
            std::exit(refuse("a number in c.in lies outside the " +
                             std::to_string(8 * sizeof(Int)) + "-bit range"));
        magnitude = magnitude * 10 + digit;
    }
    if (c != EOF) std::ungetc(c, stdin);
    value = static_cast<Int>(negative ? 0 - magnitude : magnitude);
    return 1;
}

// rand as the classic 32-bit runtimes have it: a linear congruential generator that
// starts from 1 and returns bits 16 to 30 of its state, 0 to 32767, never seeded.
static uint32_t rand_next = 1;
static int32_t rand15() {
    rand_next = rand_next * 214013u + 2531011u;
    return static_cast<int32_t>((rand_next >> 16) & 0x7FFFu);
}

// Sums, products and the penalty are 32-bit and wrap modulo 2^32.
static int32_t plus(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

static int32_t minus(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

static int32_t times(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// A group's share of the penalty: 0 when its sum is 0 or 100 (and, in 32-bit arithmetic, for
// a few sums far outside the values' range, such as 2^30).
static int32_t term(int32_t sum) {
    const int32_t p = times(sum, minus(sum, 100));
    return p < 0 ? minus(0, p) : p;         // -2^31 stays -2^31, as in 32-bit arithmetic
}

static std::string groups_of(int32_t count) {
    return std::to_string(count) + (count == 1 ? " group" : " groups");
}

static void put_in(Group& g, int32_t value) {
    g.sum = plus(g.sum, value);
    g.list.push_back(value);
    const std::size_t k = static_cast<std::size_t>(rand15()) % g.list.size();
    std::swap(g.list[k], g.list.back());
}

static int32_t take_out(Group& g) {
    const std::size_t k = static_cast<std::size_t>(rand15()) % g.list.size();
    std::swap(g.list[k], g.list.back());
    const int32_t value = g.list.back();
    g.list.pop_back();
    g.sum = minus(g.sum, value);
    return value;
}

static int search() {
    int32_t n = 0;
    scan_integer(n);
    if (n < 0) return refuse("a negative count of values: " + std::to_string(n));
    if (n > kMostValues)
        return refuse(std::to_string(n) + " values exceed the limit of " +
                      std::to_string(kMostValues) + " (2 GiB at 68 bytes a value)");
    std::vector<int32_t> values(static_cast<std::size_t>(n), 0);
    for (int32_t& value : values) {
        const auto before = std::ftell(stdin);
        const int read = scan_integer(value);
        // At the end of the file, or after a failed read that took no character, every later
        // read fails the same way and leaves its value 0: stop there. (A failed read can take
        // a sign: "+-5" fails at the '+' and then reads -5.)
        if (read == EOF || (read == 0 && std::ftell(stdin) == before)) break;
    }

    // A finished search has total / 100 groups of 100 and the rest of 0.
    int32_t total = 0;
    for (int32_t value : values) total = plus(total, value);
    if (total < 0 || total % 100 != 0)
        return refuse("the total " + std::to_string(total) +
                      " is not a non-negative multiple of 100: no split can be found");
    const int32_t needed = total / 100;
    std::vector<Group> groups(static_cast<std::size_t>(n));

    std::sort(values.begin(), values.end());
    for (int32_t i = 0; i < n; ++i)    // group i mod n is group i: one value in each
        put_in(groups[static_cast<std::size_t>(i % n)], values[static_cast<std::size_t>(i)]);
    if (n > 0)
        for (const Group& g : groups) penalty = plus(penalty, term(g.sum));

    // The search is refused as soon as it can no longer finish (it would search forever).
    // rand15() % n never reaches a group from index 32768 on: such a group keeps the one
    // value dealt to it, so a split needs it at 0 or 100, and its 100 counts toward the
    // groups of 100; only the groups below it take part in moves.
    const int32_t frozen = n > 32768 ? n - 32768 : 0;
    int32_t frozen_hundreds = 0;
    if (penalty != 0) {
        // A group holding the largest value sums to at least it plus every negative value:
        // a value 900 among values none negative lies in no group of 0 or 100. (The smallest
        // value needs no such test: the total, at least 0, bounds it.)
        int64_t negatives = 0;
        for (int32_t value : values) negatives += value < 0 ? value : 0;
        if (values.back() + negatives > 100)
            return refuse("the value " + std::to_string(values.back()) +
                          " lies in no group that sums to 0 or 100");
        for (int32_t i = 32768; i < n; ++i) {
            const int32_t sum = groups[static_cast<std::size_t>(i)].sum;
            if (sum == 100)
                ++frozen_hundreds;
            else if (sum != 0)
                return refuse("the value " + std::to_string(sum) + " lies in group " +
                              std::to_string(i + 1) + ", and moves draw only the first 32768");
        }
    }
    // The count of groups that hold values never grows.
    int32_t filled = n;                     // groups that hold values
    while (penalty != 0) {
        if (filled - frozen < needed - frozen_hundreds)
            return refuse((frozen > 0 ? "the values of the first 32768 groups lie in "
                                      : "the values lie in ") +
                          groups_of(filled - frozen) + ", fewer than the " +
                          groups_of(needed - frozen_hundreds) + " of 100 of a split");
        if (filled - frozen < 2)
            return refuse("fewer than two groups that a move can draw hold values, and the "
                          "penalty is " + std::to_string(penalty));
        // A try depends on the generator's state alone; back at the state of the first try,
        // the draws repeat and no pair will ever come.
        const uint32_t first_state = rand_next;
        int32_t d = 0, c = 0;
        for (;;) {
            d = rand15() % n;
            c = rand15() % n;
            if (d != c && !groups[static_cast<std::size_t>(d)].list.empty() &&
                !groups[static_cast<std::size_t>(c)].list.empty())
                break;
            if (rand_next == first_state)
                return refuse("the generator never draws a pair of groups that hold values");
        }
        Group& gd = groups[static_cast<std::size_t>(d)];
        Group& gc = groups[static_cast<std::size_t>(c)];
        penalty = minus(minus(penalty, term(gd.sum)), term(gc.sum));
        const int32_t x = take_out(gd);
        const int32_t y = take_out(gc);
        Group& to_y = (rand15() & 1) ? gd : gc;     // odd: into group d
        put_in(to_y, y);
        Group& to_x = (rand15() & 1) ? gd : gc;
        put_in(to_x, x);
        penalty = plus(plus(penalty, term(gd.sum)), term(gc.sum));
        if (gd.list.empty()) --filled;
        if (gc.list.empty()) --filled;
    }

    int32_t answer = 0;
    for (const Group& g : groups) answer = plus(answer, g.sum / 100);
    std::printf("%d\n", answer);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return refuse("cannot write c.out");
    return 0;
}

int main() {
    if (!std::freopen("c.in", "r", stdin)) return refuse("cannot open c.in");
    if (!std::freopen("c.out", "w", stdout)) return refuse("cannot create c.out");
    try {
        return search();
    } catch (const std::bad_alloc&) {
        return refuse("the values and their groups do not fit in memory");
    } catch (const std::length_error&) {
        return refuse("the values and their groups do not fit in memory");
    }
}
