// g_absent: answers problem G: the first letter 'a' ... 'z' that the text lacks, or else
// the first ordered pair of letters (aa, ab, ..., zz) that never stands as two adjacent
// characters of it; every candidate is tested by a fresh scan of the text.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

static int refuse(const char* why) {
    std::fprintf(stderr, "g_absent: %s\n", why);
    return 1;
}

int main() {
    if (!std::freopen("g.in", "r", stdin)) return refuse("cannot open g.in");
    if (!std::freopen("g.out", "w", stdout)) return refuse("cannot create g.out");
    uint32_t length = 0;                    // read and not used
    std::string text;
    std::cin >> length >> text;

    for (char c = 'a'; c <= 'z'; ++c) {
        bool found = false;
        for (std::size_t p = 0; p < text.size() && !found; ++p) found = text[p] == c;
        if (!found) {
            std::cout << c << '\n';
            return 0;
        }
    }
    for (char c1 = 'a'; c1 <= 'z'; ++c1)
        for (char c2 = 'a'; c2 <= 'z'; ++c2) {
            bool found = false;
            for (std::size_t p = 0; p + 1 < text.size() && !found; ++p)
                found = text[p] == c1 && text[p + 1] == c2;
            if (!found) {
                std::cout << c1 << c2 << '\n';
                return 0;
            }
        }
    return 0;                               // every candidate occurs: no answer
}
