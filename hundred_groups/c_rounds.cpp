// c_rounds: answers problem C (split the values into groups that sum to exactly 100)
// greedily: each pass fills a 0/1 subset-sum table over the remaining values and, if some
// subset sums to 100, counts it, takes out the subset that a backward walk through the
// table picks, and reverses the order of the rest. The first group taken can spoil later
// passes, so the count can be below total / 100 even where the values split completely.
// It refuses a number past the 32-bit range, and an answer it cannot write.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

static std::vector<int32_t> items;          // items[0] is the marker -1, then the values left
static int32_t n;                           // values left: items.size() - 1
static int32_t best_sum[200][200];          // (j, s): largest sum <= s of a subset of items 1..j
static uint8_t take[200][200];              // (j, s): 1 when that subset takes item j
static uint8_t taken[128];                  // i: 1 when item i is in the group taken out

static int refuse(const std::string& why) {
    std::fprintf(stderr, "c_rounds: %s\n", why.c_str());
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
    std::ios::sync_with_stdio(false);
    read_integer(std::cin, n);
    if (n < 0) return refuse("a negative count of values: " + std::to_string(n));
    if (n > 127) return refuse(std::to_string(n) + " values exceed the table of 127");
    items.push_back(-1);
    for (int32_t i = 0; i < n; ++i) {
        int32_t value = 0;                  // a value missing from c.in counts as 0
        read_integer(std::cin, value);
        // The tables hold the sums 0 to 100 of values of 0 or more: with a negative value
        // s - w passes column 100, and the backward walk can leave the tables.
        if (value < 0)
            return refuse("the value " + std::to_string(value) +
                          " is negative; the subset-sum tables take values of 0 or more");
        items.push_back(value);
    }

    int32_t count = 0;
    for (;;) {
        for (int32_t s = 0; s <= 100; ++s) {
            best_sum[0][s] = 0;
            take[0][s] = 0;
        }
        for (int32_t j = 1; j <= n; ++j) {
            best_sum[j][0] = 0;
            take[j][0] = 0;
        }
        // The target sum is the outer loop; equal sums leave item j + 1 out (strict <).
        for (int32_t s = 1; s <= 100; ++s)
            for (int32_t j = 0; j < n; ++j) {
                const int32_t w = items[j + 1];
                take[j + 1][s] = 0;
                best_sum[j + 1][s] = best_sum[j][s];
                if (w <= s && best_sum[j][s] < w + best_sum[j][s - w]) {
                    take[j + 1][s] = 1;
                    best_sum[j + 1][s] = w + best_sum[j][s - w];
                }
            }
        if (best_sum[n][100] != 100) break;
        ++count;

        // Walk back from (n, 100), flagging the items taken; the flagged ones sum to 100.
        for (int32_t i = 1; i <= n; ++i) taken[i] = 0;
        int32_t s = 100, j = n;
        do {
            if (take[j][s]) {
                s -= items[j];
                taken[j] = 1;
            }
            --j;
        } while (j != 0 && best_sum[j][s] != 0);

        // The rest in index order, then the marker; reversed, the marker leads again and the
        // values stand in the reverse of their order in this pass.
        std::vector<int32_t> rest;
        for (int32_t i = 1; i <= n; ++i)
            if (!taken[i]) rest.push_back(items[i]);
        rest.push_back(-1);
        std::reverse(rest.begin(), rest.end());
        items = rest;
        n = static_cast<int32_t>(items.size()) - 1;
    }

    std::cout << count;                     // no line end
    // The detached stream is flushed here, so that a failed write is refused.
    if (!std::cout.flush()) return refuse("cannot write c.out");
    return 0;
}
