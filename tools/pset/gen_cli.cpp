#include "gen_cli.hpp"

namespace {

CLI::App* problem_command(CLI::App& parent, GenRequest& request, const std::string& letter,
                          const std::string& about, const std::string& max_text) {
    CLI::App* sub = parent.add_subcommand(letter, about);
    sub->ignore_case();
    sub->add_option("--seed", request.seed, "seed of the random generator (default 1)");
    sub->add_flag("--max", request.max, max_text);
    std::string upper = letter;
    upper[0] = static_cast<char>(upper[0] - 'a' + 'A');
    sub->callback([&request, upper] { request.letter = upper; });
    return sub;
}

}  // namespace

void add_gen_options(CLI::App& app, GenRequest& request, const std::string& letter) {
    if (letter == "F") {
        app.add_option("--rows", request.grid.rows, "rows (default: drawn from 1..--max-side)");
        app.add_option("--cols", request.grid.cols, "columns (default: drawn from 1..--max-side)");
        app.add_option("--max-side", request.grid.max_side, "largest drawn side (default 8)");
        app.add_option("--fill", request.grid.percent_filled, "percent of filled cells (default 60)");
        app.add_option("--cascade", request.grid.cascade,
                       "rows of a cascade against the scan order under a filled top half (default 0: none)");
    } else if (letter == "I") {
        app.add_option("--length", request.sign.length, "signs (default: drawn from 1..--max-length)");
        app.add_option("--max-length", request.sign.max_length, "largest drawn length (default 12)");
        app.add_option("--minus", request.sign.percent_minus, "percent of '-' signs (default 50)");
        app.add_option("--min-cost", request.sign.min_cost,
                       "smallest unit cost and surcharge (default 0; below 0 allows negative costs)");
        app.add_option("--max-cost", request.sign.max_cost, "largest unit cost and surcharge (default 10)");
    } else if (letter == "C") {
        app.add_option("--groups", request.group.groups, "hundred groups (default: drawn from 1..4)");
        app.add_option("--parts", request.group.max_parts, "most values in one group (default 4)");
        app.add_option("--values", request.group.values,
                       "exactly this many values, in hundred groups (default: from --groups)");
        app.add_option("--zeros", request.group.zeros, "extra values 0 (default 0)");
        app.add_option("--leftover", request.group.leftover,
                       "one more value 1..99, so that no split exists (default 0: none)");
    } else if (letter == "H") {
        app.add_option("--commands", request.command.commands, "commands (default: drawn from 1..--max-commands)");
        app.add_option("--max-commands", request.command.max_commands, "largest drawn count (default 12)");
        app.add_option("--jumps", request.command.percent_jumps, "percent of jump commands (default 40)");
        app.add_option("--min-print", request.command.min_print, "smallest print value (default 0)");
        app.add_option("--max-print", request.command.max_print, "largest print value (default 9)");
        app.add_option("--min-repeat", request.command.min_repeat, "smallest repeat count (default 0)");
        app.add_option("--max-repeat", request.command.max_repeat, "largest repeat count (default 9)");
    } else if (letter == "A") {
        app.add_option("--max-hit", request.duel.max_hit, "hits from 0..this, never both 0 (default 10)");
        app.add_option("--min-health", request.duel.min_health, "smallest health (default 1)");
        app.add_option("--max-health", request.duel.max_health, "largest health (default 100)");
    } else if (letter == "D") {
        app.add_option("--max-value", request.formula.max_value, "values from -this..this (default 20, at most 23170)");
    } else if (letter == "G") {
        app.add_option("--length", request.text.length, "characters (default: drawn from 0..--max-length)");
        app.add_option("--max-length", request.text.max_length, "largest drawn length (default 60)");
        app.add_option("--letters", request.text.letters, "use the first this many letters (default 26)");
        app.add_option("--other", request.text.percent_other, "percent of characters outside a..z (default 0)");
        app.add_flag("--alphabet", request.text.alphabet_first, "begin with a..z, so that the answer is a pair");
        app.add_flag("--pairs-at-end", request.text.pairs_at_end,
                     "every pair but zz at the end, after characters that no scan matches");
    }
}

void add_gen_commands(CLI::App& parent, GenRequest& request) {
    const struct {
        const char* letter;
        const char* about;
        const char* max_text;
    } problems[] = {
        {"f", "a grid of '#' and '.' cells (problem F)", "999 x 999 cells, the most f_queue takes"},
        {"i", "a sign string and two costs (problem I)", "1000000 signs, the most i_split_a takes"},
        {"c", "values that split into hundred groups (problem C)", "127 values, the most c_rounds takes"},
        {"h", "print and jump commands (problem H)", "199999 commands, the most h_stream takes"},
        {"a", "hit and health values of a duel (problem A)", "hits 1 and health 2147483647: 2^31 - 1 rounds"},
        {"d", "six integers (problem D)", "x2 = 46340, x4 = 23169: the largest square in 32 bits"},
        {"g", "a text word (problem G)", "a text of 1000000 characters"},
    };
    for (const auto& p : problems) {
        CLI::App* sub = problem_command(parent, request, p.letter, p.about, p.max_text);
        add_gen_options(*sub, request, std::string(1, static_cast<char>(p.letter[0] - 'a' + 'A')));
    }
    parent.require_subcommand(1);
}

GenRequest resolved(const GenRequest& request) {
    GenRequest r = request;
    if (!r.max) return r;
    r.grid.rows = r.grid.cols = gen::kGridMaxSide;
    r.sign.length = gen::kSignMaxLength;
    r.group.values = gen::kGroupMaxValues - r.group.zeros - (r.group.leftover > 0);
    r.command.commands = gen::kCommandMax;
    r.duel.longest = true;
    r.formula.largest = true;
    r.text.length = gen::kTextMaxLength;
    return r;
}

std::string check_request(const GenRequest& request) {
    const GenRequest r = resolved(request);
    if (r.letter == "F") return gen::check_grid(r.grid);
    if (r.letter == "I") return gen::check_sign(r.sign);
    if (r.letter == "C") return gen::check_group(r.group);
    if (r.letter == "H") return gen::check_command(r.command);
    if (r.letter == "A") return gen::check_duel(r.duel);
    if (r.letter == "D") return gen::check_formula(r.formula);
    if (r.letter == "G") return gen::check_text(r.text);
    return "no generator for problem " + r.letter;
}

std::string generate(const GenRequest& request) {
    const GenRequest r = resolved(request);
    Rng rng(r.seed);
    if (r.letter == "F") return gen::grid_test(rng, r.grid);
    if (r.letter == "I") return gen::sign_test(rng, r.sign);
    if (r.letter == "C") return gen::group_test(rng, r.group);
    if (r.letter == "H") return gen::command_test(rng, r.command);
    if (r.letter == "A") return gen::duel_test(rng, r.duel);
    if (r.letter == "D") return gen::formula_test(rng, r.formula);
    return gen::text_test(rng, r.text);
}

std::string gen_command_line(const GenRequest& request, bool with_seed) {
    const GenRequest d;
    const char letter = request.letter.empty() ? '?' : static_cast<char>(request.letter[0] - 'A' + 'a');
    std::string line = std::string("pset gen ") + letter;
    auto option = [&](const char* name, auto value, auto standard) {
        if (value != standard) line += std::string(" ") + name + " " + std::to_string(value);
    };
    const std::string& l = request.letter;
    if (l == "F") {
        option("--rows", request.grid.rows, d.grid.rows);
        option("--cols", request.grid.cols, d.grid.cols);
        option("--max-side", request.grid.max_side, d.grid.max_side);
        option("--fill", request.grid.percent_filled, d.grid.percent_filled);
        option("--cascade", request.grid.cascade, d.grid.cascade);
    } else if (l == "I") {
        option("--length", request.sign.length, d.sign.length);
        option("--max-length", request.sign.max_length, d.sign.max_length);
        option("--minus", request.sign.percent_minus, d.sign.percent_minus);
        option("--min-cost", request.sign.min_cost, d.sign.min_cost);
        option("--max-cost", request.sign.max_cost, d.sign.max_cost);
    } else if (l == "C") {
        option("--groups", request.group.groups, d.group.groups);
        option("--parts", request.group.max_parts, d.group.max_parts);
        option("--values", request.group.values, d.group.values);
        option("--zeros", request.group.zeros, d.group.zeros);
        option("--leftover", request.group.leftover, d.group.leftover);
    } else if (l == "H") {
        option("--commands", request.command.commands, d.command.commands);
        option("--max-commands", request.command.max_commands, d.command.max_commands);
        option("--jumps", request.command.percent_jumps, d.command.percent_jumps);
        option("--min-print", request.command.min_print, d.command.min_print);
        option("--max-print", request.command.max_print, d.command.max_print);
        option("--min-repeat", request.command.min_repeat, d.command.min_repeat);
        option("--max-repeat", request.command.max_repeat, d.command.max_repeat);
    } else if (l == "A") {
        option("--max-hit", request.duel.max_hit, d.duel.max_hit);
        option("--min-health", request.duel.min_health, d.duel.min_health);
        option("--max-health", request.duel.max_health, d.duel.max_health);
    } else if (l == "D") {
        option("--max-value", request.formula.max_value, d.formula.max_value);
    } else if (l == "G") {
        option("--length", request.text.length, d.text.length);
        option("--max-length", request.text.max_length, d.text.max_length);
        option("--letters", request.text.letters, d.text.letters);
        option("--other", request.text.percent_other, d.text.percent_other);
        if (request.text.alphabet_first) line += " --alphabet";
        if (request.text.pairs_at_end) line += " --pairs-at-end";
    }
    if (request.max) line += " --max";
    return with_seed ? line + " --seed " + std::to_string(request.seed) : line;
}
