// h_prefix: answers problem H (print and jump commands; every jump adds its repeat count
// times the print values from its target line up to itself) in one pass: a growable array
// of running print sums, one element per command, and a 64-bit total of the jump
// contributions. The running sums are 32 bits wide and wrap, so a list whose print sums
// leave the 32-bit range is answered modulo 2^32 in them; the answer has no line end.
// It refuses a number past the 32-bit range, and an answer it cannot write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

static int refuse(const std::string& why) {
    std::fprintf(stderr, "h_prefix: %s\n", why.c_str());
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
            std::exit(refuse("a number in h.in lies outside the " +
                             std::to_string(8 * sizeof(Int)) + "-bit range"));
        magnitude = magnitude * 10 + digit;
    }
    if (c != EOF) std::ungetc(c, stdin);
    value = static_cast<Int>(negative ? 0 - magnitude : magnitude);
    return 1;
}

// Running sums and differences are 32-bit and wrap modulo 2^32.
static int32_t plus32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

static int32_t minus32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int main() {
    if (!std::freopen("h.in", "r", stdin)) return refuse("cannot open h.in");
    if (!std::freopen("h.out", "w", stdout)) return refuse("cannot create h.out");
    std::vector<int32_t> prefix{0};         // element k is P(k); one element per command
    uint64_t total = 0;                     // jump contributions, wrapping modulo 2^64
    char word[11];

    while (std::scanf("%10s", word) > 0) {
        if (word[0] == 'p') {               // only the first character decides the kind
            int32_t x = 0;                  // a missing number reads as 0
            scan_integer(x);
            prefix.push_back(plus32(prefix.back(), x));
        } else {
            int32_t a = 0, b = 0;
            if (scan_integer(a) == 1) scan_integer(b);
            prefix.push_back(prefix.back());
            const int64_t j = static_cast<int64_t>(prefix.size()) - 1;
            if (a < 1 || a > j) {            // P(a - 1) would lie outside the array
                char why[96];
                std::snprintf(why, sizeof why, "command %lld jumps to line %d, outside 1 ... %lld",
                              static_cast<long long>(j), a, static_cast<long long>(j));
                return refuse(why);
            }
            const int32_t d = minus32(prefix.back(), prefix[static_cast<std::size_t>(a - 1)]);
            total += static_cast<uint64_t>(static_cast<int64_t>(d) * b);   // 32 x 32 bits fits
        }
    }

    const uint64_t result = total + static_cast<uint64_t>(static_cast<int64_t>(prefix.back()));
    std::printf("%lld", static_cast<long long>(static_cast<int64_t>(result)));
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return refuse("cannot write h.out");
    return 0;
}
