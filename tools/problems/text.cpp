#include "text.hpp"

#include <algorithm>
#include <charconv>
#include <climits>

#include "modules.hpp"

namespace problems::text {

std::optional<Fault> split_lines(std::string_view test, std::vector<std::string_view>& lines) {
    lines.clear();
    size_t at = 0;
    while (at < test.size()) {
        const size_t end = test.find('\n', at);
        const int64_t number = static_cast<int64_t>(lines.size()) + 1;
        if (end == std::string_view::npos) return Fault{number, "the file does not end with a line break"};
        const std::string_view line = test.substr(at, end - at);
        if (line.find('\r') != std::string_view::npos) return Fault{number, "a carriage return ('\\r')"};
        if (line.find('\0') != std::string_view::npos) return Fault{number, "a NUL byte"};
        lines.push_back(line);
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<Fault> fields(std::string_view line, int64_t number, size_t count, const std::string& what,
                            std::vector<std::string_view>& out) {
    out.clear();
    size_t at = 0;
    for (;;) {
        const size_t end = std::min(line.find(' ', at), line.size());
        if (end == at) return Fault{number, "not " + what + " separated by single spaces"};
        out.push_back(line.substr(at, end - at));
        if (end == line.size()) break;
        at = end + 1;
    }
    if (out.size() != count) return Fault{number, "not " + what};
    return std::nullopt;
}

std::optional<int64_t> integer(std::string_view word) {
    if (word.empty() || word == "-0") return std::nullopt;
    const size_t digits = word[0] == '-' ? 1 : 0;
    if (word.size() > digits + 1 && word[digits] == '0') return std::nullopt;
    int64_t v = 0;
    const char* end = word.data() + word.size();
    const auto [at, error] = std::from_chars(word.data(), end, v);
    if (error != std::errc() || at != end) return std::nullopt;
    return v;
}

std::optional<Fault> integer_in(std::string_view word, int64_t number, const std::string& what, int64_t low,
                                int64_t high, int64_t& out) {
    const std::optional<int64_t> v = integer(word);
    if (!v) return Fault{number, what + " \"" + std::string(word.substr(0, 24)) + "\" is not an integer as written "
                                                                                "(decimal, no '+', no leading zero)"};
    if (*v < low || *v > high) return Fault{number, what + " " + std::to_string(*v) + " is outside " + range_text(low, high)};
    out = *v;
    return std::nullopt;
}

bool in_32_bits(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

std::string range_text(int64_t low, int64_t high) { return std::to_string(low) + " to " + std::to_string(high); }

std::vector<std::pair<int64_t, int64_t>> sequence_cuts(int64_t n, int64_t keep) {
    std::vector<int64_t> lengths;            // n/2, n/4, ..., 1
    for (int64_t c = n / 2; c >= 1; c /= 2) lengths.push_back(c);
    if (n == 1) lengths.push_back(1);
    std::vector<std::pair<int64_t, int64_t>> cuts;
    for (int64_t c : lengths)
        for (int64_t from = 0; from < n && n - c >= keep; from += c) cuts.emplace_back(from, std::min(c, n - from));
    return cuts;
}

std::vector<int64_t> sizes_up_to(int64_t largest, int64_t factor) {
    std::vector<int64_t> sizes;
    for (int64_t s = 1; s < largest; s = s > largest / factor ? largest : s * factor) sizes.push_back(s);
    sizes.push_back(largest);
    return sizes;
}

std::vector<Values> count_ladder(const Module& m, size_t count, int64_t largest, int64_t factor) {
    std::vector<Values> list;
    for (int64_t n : sizes_up_to(largest, factor)) {
        Values v = m.defaults();
        v[count] = n;
        list.push_back(v);
    }
    return list;
}

Values capped_count(const Module& m, Values v, size_t exact, size_t most, int64_t s, bool& below) {
    below = false;
    cap(m, v, v[exact] ? exact : most, s, below);
    return v;
}

}  // namespace problems::text
