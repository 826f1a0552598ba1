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

void add_gen_commands(CLI::App& parent, GenRequest& request) {
    CLI::App* f = problem_command(parent, request, "f", "a grid of '#' and '.' cells (problem F)",
                                  "999 x 999 cells, the most f_queue takes");
    f->add_option("--rows", request.grid.rows, "rows (default: drawn from 1..--max-side)");
    f->add_option("--cols", request.grid.cols, "columns (default: drawn from 1..--max-side)");
    f->add_option("--max-side", request.grid.max_side, "largest drawn side (default 8)");
    f->add_option("--fill", request.grid.percent_filled, "percent of filled cells (default 60)");

    CLI::App* i = problem_command(parent, request, "i", "a sign string and two costs (problem I)",
                                  "1000000 signs, the most i_split_a takes");
    i->add_option("--length", request.sign.length, "signs (default: drawn from 1..--max-length)");
    i->add_option("--max-length", request.sign.max_length, "largest drawn length (default 12)");
    i->add_option("--minus", request.sign.percent_minus, "percent of '-' signs (default 50)");
    i->add_option("--min-cost", request.sign.min_cost,
                  "smallest unit cost and surcharge (default 0; below 0 allows negative costs)");
    i->add_option("--max-cost", request.sign.max_cost, "largest unit cost and surcharge (default 10)");

    CLI::App* c = problem_command(parent, request, "c", "values that split into hundred groups (problem C)",
                                  "127 values, the most c_rounds takes");
    c->add_option("--groups", request.group.groups, "hundred groups (default: drawn from 1..4)");
    c->add_option("--parts", request.group.max_parts, "most values in one group (default 4)");
    c->add_option("--values", request.group.values, "exactly this many values, in hundred groups (default: from --groups)");
    c->add_option("--zeros", request.group.zeros, "extra values 0 (default 0)");
    c->add_option("--leftover", request.group.leftover,
                  "one more value 1..99, so that no split exists (default 0: none)");

    CLI::App* h = problem_command(parent, request, "h", "print and jump commands (problem H)",
                                  "199999 commands, the most h_stream takes");
    h->add_option("--commands", request.command.commands, "commands (default: drawn from 1..--max-commands)");
    h->add_option("--max-commands", request.command.max_commands, "largest drawn count (default 12)");
    h->add_option("--jumps", request.command.percent_jumps, "percent of jump commands (default 40)");
    h->add_option("--min-print", request.command.min_print, "smallest print value (default 0)");
    h->add_option("--max-print", request.command.max_print, "largest print value (default 9)");
    h->add_option("--min-repeat", request.command.min_repeat, "smallest repeat count (default 0)");
    h->add_option("--max-repeat", request.command.max_repeat, "largest repeat count (default 9)");

    CLI::App* a = problem_command(parent, request, "a", "hit and health values of a duel (problem A)",
                                  "hits 1 and health 2147483647: 2^31 - 1 rounds");
    a->add_option("--max-hit", request.duel.max_hit, "hits from 0..this, never both 0 (default 10)");
    a->add_option("--min-health", request.duel.min_health, "smallest health (default 1)");
    a->add_option("--max-health", request.duel.max_health, "largest health (default 100)");

    CLI::App* d = problem_command(parent, request, "d", "six integers (problem D)",
                                  "x2 = 46340, x4 = 23169: the largest square in 32 bits");
    d->add_option("--max-value", request.formula.max_value, "values from -this..this (default 20, at most 23170)");

    CLI::App* g = problem_command(parent, request, "g", "a text word (problem G)",
                                  "a text of 1000000 characters");
    g->add_option("--length", request.text.length, "characters (default: drawn from 0..--max-length)");
    g->add_option("--max-length", request.text.max_length, "largest drawn length (default 60)");
    g->add_option("--letters", request.text.letters, "use the first this many letters (default 26)");
    g->add_option("--other", request.text.percent_other, "percent of characters outside a..z (default 0)");
    g->add_flag("--alphabet", request.text.alphabet_first, "begin with a..z, so that the answer is a pair");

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
