/*
 * Sorts a finished run into one verdict. judge asks about the limits first, then a refusal, then
 * the answer, and the first match decides; answers are compared as lists of tokens.
 */
#include "judge.hpp"

namespace {

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

// The views point into the caller's text, which must outlive them. " 1\n22 " gives "1" and "22",
// and blank text gives an empty list.
std::vector<std::string_view> tokens(std::string_view text) {
    std::vector<std::string_view> list;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_space(text[i])) ++i;
        const size_t start = i;
        while (i < text.size() && !is_space(text[i])) ++i;
        if (i > start) list.push_back(text.substr(start, i - start));
    }
    return list;
}

bool same_tokens(std::string_view a, std::string_view b) { return tokens(a) == tokens(b); }

bool is_refusal(const std::string& program, const RunResult& run) {
    const std::string prefix = program + ": ";
    return run.failure.empty() && run.exited && run.status == 1 &&
           run.err.compare(0, prefix.size(), prefix) == 0;
}

std::optional<std::string> answer_of(const RunResult& run) {
    if (!run.failure.empty() || !run.exited || run.status != 0) return std::nullopt;
    // A program that wrote no file has still answered, with nothing; that differs from nullopt,
    // which means no answer to judge.
    return run.has_output ? run.output : std::string();
}

Verdict judge(const std::string& program, const RunResult& run,
              const std::optional<std::string>& reference_answer) {
    // The limits come first because a run stopped at one may also lack a normal exit and would
    // then count as crashed.
    if (run.timed_out) return Verdict::time_limit;
    if (run.memory_exceeded) return Verdict::memory_limit;
    if (run.output_exceeded) return Verdict::output_limit;
    // Has to precede answer_of, which gives nothing for exit status 1.
    if (is_refusal(program, run)) return Verdict::refused;
    const std::optional<std::string> answer = answer_of(run);
    if (!answer) return Verdict::crashed;   // a signal, another exit status, or no run at all
    if (!reference_answer) return Verdict::unjudged;
    // When the reference's answer is blank too, the comparison below finds equal empty lists and
    // the verdict is right.
    if (tokens(*answer).empty() && !tokens(*reference_answer).empty()) return Verdict::no_answer;
    return same_tokens(*answer, *reference_answer) ? Verdict::right : Verdict::wrong;
}
