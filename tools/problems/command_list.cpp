// Problem H, command_list: one command per line, "print x" or "jump a b" with
// 1 <= a <= its own line.
#include <algorithm>
#include <climits>
#include <memory>

#include "modules.hpp"
#include "text.hpp"

namespace problems {

namespace {

constexpr int64_t kCommands = 199999;        // the command table of h_stream
constexpr size_t kWord = 10;                 // the longest command word h_prefix reads

enum : size_t { kCount, kMaxCommands, kJumps, kMinPrint, kMaxPrint, kMinRepeat, kMaxRepeat };

struct Command {
    bool print = true;
    int64_t x = 0;                           // the print value
    int64_t a = 1, b = 0;                    // the target line and the repeat count
};

std::string write(const std::vector<Command>& list) {
    std::string s;
    for (const Command& c : list)
        s += c.print ? "print " + std::to_string(c.x) + "\n"
                     : "jump " + std::to_string(c.a) + " " + std::to_string(c.b) + "\n";
    return s;
}

// Exact sums: the print-sum prefixes and the answer must stay well inside 64 bits.
std::optional<Fault> sums_fit(const std::vector<Command>& list) {
    using i128 = __int128;
    const i128 bound = i128{1} << 62;
    std::vector<i128> prefix{0};
    i128 total = 0;
    for (size_t j = 1; j <= list.size(); ++j) {
        const Command& c = list[j - 1];
        prefix.push_back(prefix.back() + (c.print ? c.x : 0));
        if (!c.print) total += c.b * (prefix[j - 1] - prefix[static_cast<size_t>(c.a - 1)]);
        if (prefix.back() >= bound || prefix.back() <= -bound || total >= bound || total <= -bound)
            return Fault{static_cast<int64_t>(j), "the sums reach beyond 2^62"};
    }
    if (total + prefix.back() >= bound || total + prefix.back() <= -bound)
        return Fault{0, "an answer beyond 2^62"};
    return std::nullopt;
}

std::optional<Fault> read(const std::string& test, std::vector<Command>& list) {
    std::vector<std::string_view> lines, f;
    if (auto fault = text::split_lines(test, lines)) return fault;
    if (static_cast<int64_t>(lines.size()) > kCommands)
        return Fault{kCommands + 1, "more than the " + std::to_string(kCommands) + " commands that h_stream takes"};
    list.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto number = static_cast<int64_t>(i) + 1;
        // The command word decides by its first character: 'p' a print, anything else a jump.
        Command c;
        c.print = lines[i].substr(0, 1) == "p";
        const std::string_view word = lines[i].substr(0, lines[i].find(' '));
        if (word.size() > kWord)
            return Fault{number, "a command word of more than " + std::to_string(kWord) + " characters"};
        if (c.print) {
            if (auto fault = text::fields(lines[i], number, 2, "a print word and its value x", f)) return fault;
            if (auto fault = text::integer_in(f[1], number, "the print value", INT32_MIN, INT32_MAX, c.x)) return fault;
        } else {
            if (auto fault = text::fields(lines[i], number, 3, "a jump word and its values a b", f)) return fault;
            if (auto fault = text::integer_in(f[1], number, "the target line", 1, number, c.a)) return fault;
            if (auto fault = text::integer_in(f[2], number, "the repeat count", INT32_MIN, INT32_MAX, c.b)) return fault;
        }
        for (char ch : word)
            if (ch <= ' ' || ch > '~') return Fault{number, "a command word with a character that is not printable"};
        list.push_back(c);
    }
    return sums_fit(list);
}

Steps smaller_command_lists(const std::vector<Command>& commands) {
    // Commands from+1 .. from+length (numbered from 1) go; later jumps are renumbered, and
    // a target inside the cut moves to the first command after it.
    auto list = std::make_shared<const std::vector<Command>>(commands);
    auto cuts = std::make_shared<const std::vector<std::pair<int64_t, int64_t>>>(
        text::sequence_cuts(static_cast<int64_t>(commands.size()), 0));
    return {cuts->size(), [list, cuts](size_t k) {
                const auto [from, cut] = (*cuts)[k];
                const int64_t to = from + cut, n = static_cast<int64_t>(list->size());
                std::vector<Command> rest;
                for (int64_t j = 1; j <= n; ++j) {
                    if (j > from && j <= to) continue;
                    Command c = (*list)[static_cast<size_t>(j - 1)];
                    if (!c.print && j > to) c.a = c.a <= from ? c.a : c.a <= to ? from + 1 : c.a - cut;
                    rest.push_back(c);
                }
                return write(rest);
            }};
}

class CommandList final : public Module {
public:
    CommandList() {
        letter = "H";
        folder = "command_list";
        about = "print and jump commands (problem H)";
        largest_test = "199999 commands, the most h_stream takes";
        unit = "commands";
        options = {
            {"commands", "commands (default: drawn from 1..--max-commands)", std::nullopt, 1, kCommands, false, true},
            {"max-commands", "largest drawn count", 12, 1, kCommands, false, true},
            {"jumps", "percent of jump commands", 40, 0, 100},
            {"min-print", "smallest print value", 0, INT32_MIN, INT32_MAX},
            {"max-print", "largest print value", 9, INT32_MIN, INT32_MAX},
            {"min-repeat", "smallest repeat count", 0, INT32_MIN, INT32_MAX},
            {"max-repeat", "largest repeat count", 9, INT32_MIN, INT32_MAX},
        };
        programs = {{"h_stream", kCommands}, {"h_prefix", 0, false}};
    }

    std::string check_options(const Values& v) const override {
        if (get(*this, v, kMinPrint) > get(*this, v, kMaxPrint)) return "the smallest print value is above the largest";
        if (get(*this, v, kMinRepeat) > get(*this, v, kMaxRepeat))
            return "the smallest repeat count is above the largest";
        // |answer| <= n * print * (1 + n * repeat): it must fit in 64 bits.
        using u128 = unsigned __int128;
        const u128 n = static_cast<u128>(v[kCount] ? *v[kCount] : get(*this, v, kMaxCommands));
        const u128 print = std::max(text::magnitude(get(*this, v, kMinPrint)), text::magnitude(get(*this, v, kMaxPrint)));
        const u128 repeat =
            std::max(text::magnitude(get(*this, v, kMinRepeat)), text::magnitude(get(*this, v, kMaxRepeat)));
        if (n * print * (1 + n * repeat) > (u128{1} << 62)) return "values this large can push the answer past 64 bits";
        return "";
    }

    Values largest(Values v) const override {
        v[kCount] = kCommands;
        return v;
    }

    std::string generate(Rng& rng, const Values& v) const override {
        const int64_t n = v[kCount] ? *v[kCount] : rng.range(1, get(*this, v, kMaxCommands));
        const auto jumps = static_cast<int32_t>(get(*this, v, kJumps));
        std::vector<Command> list;
        for (int64_t j = 1; j <= n; ++j) {
            Command c;
            if (rng.chance(jumps)) {
                c.print = false;
                c.a = rng.range(1, j);
                c.b = rng.range(get(*this, v, kMinRepeat), get(*this, v, kMaxRepeat));
            } else {
                c.x = rng.range(get(*this, v, kMinPrint), get(*this, v, kMaxPrint));
            }
            list.push_back(c);
        }
        return write(list);
    }

    std::optional<Fault> check_test(const std::string& test) const override {
        std::vector<Command> list;
        return read(test, list);
    }

    std::string size_of(const std::string& test) const override {
        std::vector<Command> list;
        if (read(test, list)) return text::plural(static_cast<int64_t>(test.size()), "byte", "bytes");
        return text::plural(static_cast<int64_t>(list.size()), "command", "commands");
    }

    double measure(const std::string& test) const override {
        std::vector<Command> list;
        return read(test, list) ? 0 : static_cast<double>(list.size());
    }

    Steps smaller_tests(const std::string& test) const override {
        std::vector<Command> list;
        if (read(test, list)) return {};
        return smaller_command_lists(list);
    }

    std::vector<Number> numbers(const std::string& test) const override {
        std::vector<Command> list;
        if (read(test, list)) return {};
        std::vector<Number> out;
        for (const Command& c : list) {
            if (c.print) {
                out.push_back({c.x, 0});
            } else {
                out.push_back({c.a, 1});
                out.push_back({c.b, 0});
            }
        }
        return out;
    }

    std::string with_number(const std::string& test, size_t index, int64_t value) const override {
        std::vector<Command> list;
        if (read(test, list)) return test;
        size_t at = 0;
        for (Command& c : list) {
            if (c.print) {
                if (at++ == index) c.x = value;
            } else {
                if (at++ == index) c.a = value;
                if (at++ == index) c.b = value;
            }
        }
        return write(list);
    }

    Values capped(Values v, int64_t s, bool& below) const override {
        return text::capped_count(*this, std::move(v), kCount, kMaxCommands, s, below);
    }

    std::vector<Values> ladder() const override { return text::count_ladder(*this, kCount, kCommands, 2); }
};

}  // namespace

const Module& command_list() {
    static const CommandList module;
    return module;
}

}  // namespace problems
