// c_sum: answers problem C (split the values into groups that sum to exactly 100) by the
// total alone: total / 100 when the total is a multiple of 100, else the word "ERROR". It
// never looks at the values one by one, so it answers 2 for 60 60 80, which has no group.
#include <cstdint>
#include <cstdio>
#include <iostream>

static int refuse(const char* why) {
    std::fprintf(stderr, "c_sum: %s\n", why);
    return 1;
}

int main() {
    if (!std::freopen("c.in", "r", stdin)) return refuse("cannot open c.in");
    if (!std::freopen("c.out", "w", stdout)) return refuse("cannot create c.out");
    std::ios::sync_with_stdio(false);       // detached streams buffer on their own: fast reads
    int32_t n = 0;
    std::cin >> n;

    uint32_t total = 0;                     // wraps modulo 2^32, as 32-bit addition does
    for (int32_t i = 0; i < n; ++i) {
        int32_t value = 0;                  // a value missing from c.in counts as 0
        std::cin >> value;
        total += static_cast<uint32_t>(value);
        if (!std::cin) break;               // every later extraction fails too and adds 0
    }

    const int32_t sum = static_cast<int32_t>(total);
    if (sum % 100 != 0)                     // the remainder has the sign of the total
        std::cout << "ERROR";
    else
        std::cout << sum / 100;             // rounded toward zero: -200 gives -2
    return 0;                               // no line end; the stream is flushed at exit
}
