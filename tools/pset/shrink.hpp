// What `pset stress` knows of each problem to shrink a failing test: whether a test lies
// inside the problem's contract, the smaller tests one structural step makes of it (in the
// problem's own terms: rows, columns and cells of a grid, signs, values, commands), the
// numbers it may lower, and generator options of smaller sizes.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gen_cli.hpp"

namespace shrink {

// Empty when the test is inside the contract of the problem of `options` (its letter; for
// problem C also whether a leftover value was asked for), else what is wrong with it. The
// contract is the one the generator keeps: the limits of the problem's fast solvers, and
// for problem C values that split completely into hundred groups.
std::string check_test(const GenRequest& options, const std::string& test);

// The tests that one structural step makes smaller, the largest cuts first: how many, and
// make(i), step i's test (made only when asked for: a large grid allows millions). A step
// may leave the contract; check_test tells.
struct Steps {
    size_t count = 0;
    std::function<std::string(size_t)> make;
};
Steps smaller_tests(const std::string& letter, const std::string& test);

// A number of the test that shrinking may move towards `floor` (0, or 1 for a jump target).
struct Number {
    int64_t value = 0;
    int64_t floor = 0;
};
std::vector<Number> numbers(const std::string& letter, const std::string& test);

// The test with its number `index` (of numbers()) set to `value`.
std::string with_number(const std::string& letter, const std::string& test, size_t index, int64_t value);

// Generator options like `options` but with smaller sizes (grid sides, lengths, counts,
// value ranges), the smallest first; empty when the problem has no size to lower.
std::vector<GenRequest> smaller_options(const GenRequest& options);

// The size of a test in the problem's terms: "3 x 4", "5 signs", "2 values", "one duel".
std::string size_of(const std::string& letter, const std::string& test);

// Problem C: a split of the values (given by index) into groups summing to exactly 100,
// every value 0 joining a group; found by a search of at most `budget` steps. Nothing when
// there is none, or none was found within the budget.
std::optional<std::vector<std::vector<size_t>>> hundred_split(const std::vector<int32_t>& values,
                                                              int64_t budget = 100000);

}  // namespace shrink
