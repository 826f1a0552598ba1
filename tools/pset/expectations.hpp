// Checking the results of `pset run` against the solutions file: which verdicts each
// solution's expectation permits on any test and requires on some test, and the tests on
// which the reference gives no answer, so that they judge nothing.
#pragma once
#include <string>
#include <vector>

#include "matrix.hpp"

// A broken expectation, or a test that cannot judge anything; solution empty for a test.
struct Finding {
    std::string problem;                     // letter
    std::string solution;
    std::string text;                        // one line for the user
};

std::vector<Finding> check_expectations(const ProblemResult& result);

// Whether a cell's verdict is one that its solution's expectation permits.
bool permitted(const ProblemResult& result, size_t test, size_t solution);
