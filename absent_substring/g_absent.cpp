// g_absent: answers problem G: the first letter 'a' ... 'z' that the text lacks, or else
// the first ordered pair of letters (aa, ab, ..., zz) that never stands as two adjacent
// characters of it; every candidate is tested by a fresh scan of the text.
// It refuses a length past the unsigned 32-bit range, and an answer it cannot write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

static int refuse(const std::string& why) {
    std::fprintf(stderr, "g_absent: %s\n", why.c_str());
    return 1;
}

// Extracts the length as >> does, into a variable that holds 0 before. Past the unsigned
// 32-bit range >> fails and leaves 2^32 - 1 in it: such a number is refused, and the program
// ends there. (A sign is taken as >> takes it: "-1" reads as 2^32 - 1, without a failure.)
static void read_length(uint32_t& value) {
    std::cin >> value;
    if (std::cin.fail() && value == UINT32_MAX)
        std::exit(refuse("a number in g.in lies outside the unsigned 32-bit range"));
}

// The answer counts only once it has reached g.out: a failed write is refused.
static int written() {
    return std::cout.flush() ? 0 : refuse("cannot write g.out");
}

int main() {
    if (!std::freopen("g.in", "r", stdin)) return refuse("cannot open g.in");
    if (!std::freopen("g.out", "w", stdout)) return refuse("cannot create g.out");
    uint32_t length = 0;                    // read and not used
    std::string text;
    read_length(length);
    std::cin >> text;

    for (char c = 'a'; c <= 'z'; ++c) {
        bool found = false;
        for (std::size_t p = 0; p < text.size() && !found; ++p) found = text[p] == c;
        if (!found) {
            std::cout << c << '\n';
            return written();
        }
    }
    for (char c1 = 'a'; c1 <= 'z'; ++c1)
        for (char c2 = 'a'; c2 <= 'z'; ++c2) {
            bool found = false;
            for (std::size_t p = 0; p + 1 < text.size() && !found; ++p)
                found = text[p] == c1 && text[p + 1] == c2;
            if (!found) {
                std::cout << c1 << c2 << '\n';
                return written();
            }
        }
    return 0;                               // every candidate occurs: no answer
}
