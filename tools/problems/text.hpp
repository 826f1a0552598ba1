// What the modules share to read and write tests strictly: the lines of a file, the fields
// of a line, integers written the one way the generators write them, and the cuts that
// shrink a sequence.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "problem.hpp"

namespace problems::text {

// The lines of a test, each without its '\n'. A fault when the file does not end with '\n'
// (an empty file has no lines and is fine here) or holds a '\r' or a NUL.
std::optional<Fault> split_lines(std::string_view test, std::vector<std::string_view>& lines);

// Exactly `count` fields of line `number`, separated by single spaces.
std::optional<Fault> fields(std::string_view line, int64_t number, size_t count, const std::string& what,
                            std::vector<std::string_view>& out);

// A decimal integer as std::to_string writes it: an optional '-', no leading zero, no "-0",
// within 64 bits.
std::optional<int64_t> integer(std::string_view word);

// The integer in field `word` of line `number`, from low to high; `what` names it.
std::optional<Fault> integer_in(std::string_view word, int64_t number, const std::string& what, int64_t low,
                                int64_t high, int64_t& out);

bool in_32_bits(int64_t v);
uint64_t magnitude(int64_t v);
// "1 test", "2 tests": the count and its noun, singular for one.
template <typename Count>
std::string plural(Count n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}
std::string range_text(int64_t low, int64_t high);   // "1 to 999"

// Cuts of a sequence of n items, coarse to fine: (from, length) pairs, each leaving at least
// `keep` items.
std::vector<std::pair<int64_t, int64_t>> sequence_cuts(int64_t n, int64_t keep);

// Sizes from 1 to `largest`, each about `factor` times the last, `largest` itself last.
std::vector<int64_t> sizes_up_to(int64_t largest, int64_t factor);

// A ladder along one count: the module's defaults with option `count` set to each of
// sizes_up_to(largest, factor).
std::vector<Values> count_ladder(const Module& m, size_t count, int64_t largest, int64_t factor);

// Values whose one count is capped at s: option `exact` where it is given, else `most`, the
// largest count drawn. `below` is set when s lowers it.
Values capped_count(const Module& m, Values v, size_t exact, size_t most, int64_t s, bool& below);

}  // namespace problems::text
