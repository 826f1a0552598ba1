// Judging one run against the reference's answer: answers are compared by tokens (runs of
// non-white-space characters), so line ends and trailing white space do not matter.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runner.hpp"
#include "solutions.hpp"

std::vector<std::string_view> tokens(std::string_view text);
bool same_tokens(std::string_view a, std::string_view b);

// A refusal: exit status 1 with the line "<program>: ..." on standard error.
bool is_refusal(const std::string& program, const RunResult& run);

// What a run answered: its output file (empty when it wrote none), if it ended with exit
// status 0 within the time limit; nothing otherwise.
std::optional<std::string> answer_of(const RunResult& run);

// The verdict of program's run, given the reference's answer on the same test (nothing:
// the reference did not answer, so an answer cannot be judged and is "unjudged").
Verdict judge(const std::string& program, const RunResult& run,
              const std::optional<std::string>& reference_answer);
