// h_stream: answers problem H (print and jump commands; every jump adds its repeat count
// times the print values from its target line up to itself) in two passes over fixed
// tables: the first reads every command into the command table, the second forms the print
// sums and the answers of every prefix of the list. Unlike h_prefix it reads every number
// as 64 bits and keeps every sum in 64 bits (wrapping modulo 2^64), so print sums beyond
// 32 bits stay exact; it takes fewer than 200000 commands and ends its answer with a line end.
// It refuses a number past the 64-bit range, and an answer it cannot write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

static int refuse(const std::string& why) {
    std::fprintf(stderr, "h_stream: %s\n", why.c_str());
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
        std::exit(refuse("a number in h.in lies outside the " + std::to_string(8 * sizeof(Int)) +
                         "-bit range"));
}

struct command {
    int32_t kind = 0;                       // 0 print, 1 jump
    int64_t first = 0;                      // print value, or target line
    int64_t second = 0;                     // print value again, or repeat count
};

constexpr int32_t kTable = 200000;
static command command_table[kTable];       // command k at position k; position 0 unused
static int64_t print_sum[kTable];           // entry k is P(k)
static int64_t answer[kTable];              // entry k answers the first k commands

// Sums, differences and products are 64-bit and wrap modulo 2^64.
static int64_t plus64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

static int64_t minus64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

static int64_t times64(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

int main() {
    std::ifstream in("h.in");
    if (!in.is_open()) return refuse("cannot open h.in");
    std::ofstream out("h.out");
    if (!out.is_open()) return refuse("cannot create h.out");

    std::string word;
    int32_t next = 1;                       // count of stored commands plus one
    while (in >> word) {
        if (next >= kTable) return refuse("200000 commands or more exceed the table of 200000");
        int64_t first = 0, second = 0;      // a missing number reads as 0
        if (word[0] == 'p') {               // only the first character decides the kind
            read_integer(in, first);
            command_table[next] = {0, first, first};
        } else {
            read_integer(in, first);
            read_integer(in, second);
            command_table[next] = {1, first, second};
        }
        ++next;
    }

    for (int32_t j = 1; j < next; ++j) {
        const command& c = command_table[j];
        if (c.kind == 0) {
            answer[j] = plus64(answer[j - 1], c.first);
            print_sum[j] = plus64(print_sum[j - 1], c.first);
        } else {
            const int32_t a = static_cast<int32_t>(c.first);    // the low 32 bits name the line
            if (a < 1 || a > j) {           // P(a - 1) would lie outside the print sums so far
                char why[96];
                std::snprintf(why, sizeof why, "command %d jumps to line %d, outside 1 ... %d",
                              j, a, j);
                return refuse(why);
            }
            const int64_t d = minus64(print_sum[j - 1], print_sum[a - 1]);
            answer[j] = plus64(answer[j - 1], times64(d, c.second));
            print_sum[j] = print_sum[j - 1];
        }
    }

    out << answer[next - 1] << std::endl;
    if (!out.flush()) return refuse("cannot write h.out");
    return 0;
}
