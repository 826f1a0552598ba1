// Problem G, absent_substring: "L", then the text as one word of L characters.
#include <memory>

#include "modules.hpp"
#include "text.hpp"

namespace problems {

namespace {

constexpr int64_t kLength = 1000000;

enum : size_t { kLengthOption, kMaxLength, kLetters, kOther, kAlphabet, kPairsAtEnd };

std::string write(const std::string& body) { return std::to_string(body.size()) + "\n" + body + "\n"; }

std::optional<Fault> read(const std::string& test, std::string& body) {
    std::vector<std::string_view> lines;
    if (auto fault = text::split_lines(test, lines)) return fault;
    if (lines.empty()) return Fault{0, "an empty file: no length L"};
    int64_t length = 0;
    if (auto fault = text::integer_in(lines[0], 1, "the length L", 0, kLength, length)) return fault;
    if (length == 0 && lines.size() == 1) lines.emplace_back();   // "0" alone: the empty text
    if (lines.size() != 2)
        return Fault{0, text::plural(static_cast<int64_t>(lines.size()), "line", "lines") + ", not 2 (L, the text)"};
    if (static_cast<int64_t>(lines[1].size()) != length)
        return Fault{2, text::plural(static_cast<int64_t>(lines[1].size()), "character", "characters") + ", not " +
                            std::to_string(length)};
    for (size_t i = 0; i < lines[1].size(); ++i)
        if (lines[1][i] <= ' ' || lines[1][i] > '~')
            return Fault{2, "character " + std::to_string(i + 1) + " is no printable character other than a space"};
    body = lines[1];
    return std::nullopt;
}

class AbsentSubstring final : public Module {
public:
    AbsentSubstring() {
        letter = "G";
        folder = "absent_substring";
        about = "a text word (problem G)";
        largest_test = "a text of 1000000 characters";
        unit = "characters";
        options = {
            {"length", "characters (default: drawn from 0..--max-length)", std::nullopt, 0, kLength, false, true},
            {"max-length", "largest drawn length", 60, 0, kLength, false, true},
            {"letters", "use the first this many letters", 26, 1, 26},
            {"other", "percent of characters outside a..z", 0, 0, 100},
            {"alphabet", "begin with a..z, so that the answer is a pair", 0, 0, 1, true},
            {"pairs-at-end", "every pair but zz at the end, after characters that no scan matches (needs a --length "
                             "of 2024 or more, or --max)", 0, 0, 1, true},
        };
        programs = {{"g_absent", 0}};
    }

    std::string check_options(const Values& v) const override {
        const int64_t length = v[kLengthOption] ? *v[kLengthOption] : get(*this, v, kMaxLength);
        if (get(*this, v, kPairsAtEnd) && (!v[kLengthOption] || length < 2024 || get(*this, v, kAlphabet)))
            return "--pairs-at-end needs a --length of at least 2024 (or --max), and no --alphabet";
        if (get(*this, v, kAlphabet) && length + 26 > kLength)
            return "the alphabet and " + std::to_string(length) + " characters are more than " + std::to_string(kLength);
        return "";
    }

    Values largest(Values v) const override {
        v[kLengthOption] = kLength - (get(*this, v, kAlphabet) ? 26 : 0);
        return v;
    }

    std::string generate(Rng& rng, const Values& v) const override {
        static const char kOtherCharacters[] = "AZ09#-_";
        const int64_t length = v[kLengthOption] ? *v[kLengthOption] : rng.range(0, get(*this, v, kMaxLength));
        if (get(*this, v, kPairsAtEnd)) {
            // '#' matches no scan, and the pairs stand apart: no other pair occurs, every scan runs to the end.
            std::string pairs;
            for (char a = 'a'; a <= 'z'; ++a)
                for (char b = 'a'; b <= 'z'; ++b)
                    if (a != 'z' || b != 'z') pairs += std::string(pairs.empty() ? "" : "#") + a + b;
            return write(std::string(static_cast<size_t>(length) - pairs.size(), '#') + pairs);
        }
        const auto other = static_cast<int32_t>(get(*this, v, kOther));
        const int64_t letters = get(*this, v, kLetters);
        std::string body = get(*this, v, kAlphabet) ? "abcdefghijklmnopqrstuvwxyz" : "";
        for (int64_t i = 0; i < length; ++i)
            body += rng.chance(other) ? kOtherCharacters[rng.range(0, sizeof kOtherCharacters - 2)]
                                      : static_cast<char>('a' + rng.range(0, letters - 1));
        return write(body);
    }

    std::optional<Fault> check_test(const std::string& test) const override {
        std::string body;
        return read(test, body);
    }

    std::string size_of(const std::string& test) const override {
        std::string body;
        if (read(test, body)) return text::plural(static_cast<int64_t>(test.size()), "byte", "bytes");
        return text::plural(static_cast<int64_t>(body.size()), "character", "characters");
    }

    double measure(const std::string& test) const override {
        std::string body;
        return read(test, body) ? 0 : static_cast<double>(body.size());
    }

    Steps smaller_tests(const std::string& test) const override {
        std::string body;
        if (read(test, body)) return {};
        auto cuts = std::make_shared<const std::vector<std::pair<int64_t, int64_t>>>(
            text::sequence_cuts(static_cast<int64_t>(body.size()), 0));
        return {cuts->size(), [body, cuts](size_t k) {
                    return write(std::string(body).erase(static_cast<size_t>((*cuts)[k].first),
                                                         static_cast<size_t>((*cuts)[k].second)));
                }};
    }

    Values capped(Values v, int64_t s, bool& below) const override {
        return text::capped_count(*this, std::move(v), kLengthOption, kMaxLength, s, below);
    }

    std::vector<Values> ladder() const override { return text::count_ladder(*this, kLengthOption, kLength, 2); }
};

}  // namespace

const Module& absent_substring() {
    static const AbsentSubstring module;
    return module;
}

}  // namespace problems
