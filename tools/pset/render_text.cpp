#include <algorithm>
#include <fmt/color.h>
#include <fmt/format.h>

#include "render.hpp"

namespace {

std::string join(const std::vector<std::string>& parts, const char* glue) {
    std::string s;
    for (const std::string& p : parts) s += (s.empty() ? "" : glue) + p;
    return s;
}

// Column title: the solution's name without its problem prefix ("stack_a" for f_stack_a).
std::string short_name(const Problem& problem, const std::string& name) {
    const std::string prefix = problem.lower() + "_";
    return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
}

std::string pad(const std::string& s, size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

}  // namespace

std::string render_matrix(const ProblemResult& result, bool colour) {
    const Problem& problem = result.problem;
    const size_t columns = problem.solutions.size();
    std::string out = fmt::format("Problem {} ({}): {} test{}, reference {}, limits {:g} s CPU and {} MiB\n",
                                  problem.letter, problem.folder, result.tests.size(),
                                  result.tests.size() == 1 ? "" : "s", problem.reference().name,
                                  result.limits.time, result.limits.memory_mib);

    // Cell texts first, so that every column gets the width it needs.
    auto cell_text = [&](size_t t, size_t s) {
        const Cell& cell = result.cells[t][s];
        std::string text = facts(cell.verdict).code;
        if (cell.verdict != Verdict::not_built) text += fmt::format(" {:.2f}", cell.run.cpu_seconds);
        if (cell.sensitive) text += "~";
        if (!permitted(result, t, s)) text += "!";
        return text;
    };
    std::vector<std::string> titles, expects, cpu, memory;
    for (size_t s = 0; s < columns; ++s) {
        const Solution& solution = problem.solutions[s];
        titles.push_back(short_name(problem, solution.name));
        expects.push_back(solution.reference ? "reference" : join(solution.expect, "+"));
        double most_cpu = 0;
        int64_t most_kib = 0;
        for (size_t t = 0; t < result.tests.size(); ++t)
            if (result.cells[t][s].verdict != Verdict::not_built) {
                most_cpu = std::max(most_cpu, result.cells[t][s].run.cpu_seconds);
                most_kib = std::max(most_kib, result.cells[t][s].run.peak_kib);
            }
        const bool ran = result.built[0] && result.built[s] && !result.tests.empty();
        cpu.push_back(ran ? fmt::format("{:.2f}", most_cpu) : "");
        memory.push_back(ran ? fmt::format("{:.1f}", static_cast<double>(most_kib) / 1024) : "");
    }
    size_t first = std::string("max memory MiB").size();
    for (const Test& t : result.tests) first = std::max(first, t.name.size());
    std::vector<size_t> width(columns);
    for (size_t s = 0; s < columns; ++s) {
        width[s] = std::max({titles[s].size(), expects[s].size(), cpu[s].size(), memory[s].size()});
        for (size_t t = 0; t < result.tests.size(); ++t) width[s] = std::max(width[s], cell_text(t, s).size());
    }

    auto dim = [&](const std::string& s) {
        return colour ? fmt::format(fmt::fg(fmt::terminal_color::bright_black), "{}", s) : s;
    };
    auto row = [&](const std::string& head, const std::vector<std::string>& cells, bool faint) {
        std::string line = pad(head, first);
        for (size_t s = 0; s < columns; ++s) line += "  " + (faint ? dim(pad(cells[s], width[s])) : pad(cells[s], width[s]));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        return line + "\n";
    };
    out += row("test", titles, false);
    out += row("expected", expects, true);
    for (size_t t = 0; t < result.tests.size(); ++t) {
        std::string line = pad(result.tests[t].name, first);
        for (size_t s = 0; s < columns; ++s) {
            const std::string text = pad(cell_text(t, s), width[s]);
            fmt::text_style st = facts(result.cells[t][s].verdict).style;
            if (!permitted(result, t, s)) st = st | fmt::emphasis::bold | fmt::emphasis::underline;
            line += "  " + (colour ? fmt::format(st, "{}", text) : text);
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
    }
    out += row("max CPU s", cpu, true);
    out += row("max memory MiB", memory, true);
    return out;
}

std::string verdict_legend() {
    std::vector<std::string> codes;
    for (const VerdictFacts& f : verdicts())
        if (f.verdict != Verdict::unjudged) codes.push_back(fmt::format("{} {}", f.code, f.name));
    return join(codes, ", ") +
           "; CPU seconds; ! marks a verdict the expectation does not permit, ~ one that a time limit up to 1.5 x "
           "the problem's would change";
}
