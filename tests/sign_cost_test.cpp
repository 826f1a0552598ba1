// Problem I: i_dp, i_split_a, i_split_b, i_bits_a and i_bits_b.
#include "harness.hpp"

#include <map>
#include <vector>

namespace {

const char* const kPrograms[] = {"i_dp", "i_split_a", "i_split_b", "i_bits_a", "i_bits_b"};

struct Case {
    const char* name;
    std::string input;
    std::map<std::string, std::string> out;   // program -> its answer (line end added by answer_bytes)
};

std::map<std::string, std::string> all_five(const std::string& number) {
    std::map<std::string, std::string> out;
    for (const char* program : kPrograms) out[program] = number;
    return out;
}

const Case kCases[] = {
    {"one '+'", "1\n+\n5 3\n", all_five("0")},
    {"one '-'", "1\n-\n5 3\n", all_five("5")},
    {"'+' only", "6\n++++++\n4 2\n", all_five("0")},
    {"'-' only: one segment is cheaper", "4\n----\n3 5\n", all_five("8")},
    {"'-' only: the empty cover is cheaper", "4\n----\n1 5\n", all_five("4")},
    {"'-' only, no surcharge", "4\n----\n2 0\n", all_five("2")},
    {"both costs 0", "5\n-+--+\n0 0\n", all_five("0")},
    {"one segment over a '+'", "5\n--+--\n2 1\n", all_five("5")},
    {"two segments, one over each run of '-'", "9\n---+++---\n1 1\n", all_five("4")},
    {"the empty cover", "3\n-+-\n3 1\n", all_five("6")},
    {"'+-'", "2\n+-\n5 0\n", all_five("5")},
    {"tokens split over blanks and lines", "  3\n\n-+-\t3\n1", all_five("6")},
    {"n = 0: no sign, the costs still read", "0\n3 5\n", all_five("0")},
    {"an empty file reads as n = 0", "", all_five("0")},
    // Where the programs part.
    {"a segment that begins at a '+' (i_dp never starts one there)", "5\n++-++\n-7 20\n",
     {{"i_dp", "-7"}, {"i_split_a", "-15"}, {"i_split_b", "-15"}, {"i_bits_a", "-15"},
      {"i_bits_b", "-15"}}},
    {"a segment of one position (i_bits_a never tries one)", "1\n-\n20 -11\n",
     {{"i_dp", "9"}, {"i_split_a", "9"}, {"i_split_b", "9"}, {"i_bits_a", "20"},
      {"i_bits_b", "9"}}},
    {"one '+' under a segment of its own: 2A + B", "1\n+\n-5 3\n",
     {{"i_dp", "0"}, {"i_split_a", "-7"}, {"i_split_b", "-7"}, {"i_bits_a", "0"},
      {"i_bits_b", "-7"}}},
    {"above 10^18 i_dp writes its 10^18", "2\n+-\n3000000000000000000 0\n",
     {{"i_dp", "1000000000000000000"}, {"i_split_a", "3000000000000000000"},
      {"i_split_b", "3000000000000000000"}, {"i_bits_a", "3000000000000000000"},
      {"i_bits_b", "3000000000000000000"}}},
    // i_dp needs the signs as one word: it refuses these two (see the refusals).
    {"spaced signs read one at a time", "5\n- - +\n-\n  -\n2 1\n",
     {{"i_split_a", "5"}, {"i_split_b", "5"}, {"i_bits_a", "5"}, {"i_bits_b", "5"}}},
    {"fewer signs than n: the costs are read as signs and stay 0", "5\n+-\n3 1\n",
     {{"i_split_a", "0"}, {"i_split_b", "0"}, {"i_bits_a", "0"}, {"i_bits_b", "0"}}},
    // i_dp uses the first n characters of the word and reads the costs after it; the others
    // read "--" as a cost, which fails, and both costs stay 0.
    {"a word longer than n", "3\n--+--\n2 1\n",
     {{"i_dp", "3"}, {"i_split_a", "0"}, {"i_split_b", "0"}, {"i_bits_a", "0"},
      {"i_bits_b", "0"}}},
    // Read as "-+-" by the bit-vector solvers, as "---" by i_dp (after position 0), and as a
    // sign that costs nothing either way by the split solvers.
    {"a character that is no sign", "3\n-x-\n3 1\n",
     {{"i_dp", "4"}, {"i_split_a", "4"}, {"i_split_b", "4"}, {"i_bits_a", "6"},
      {"i_bits_b", "6"}}},
    // Outside the contract, but defined: A + B wraps to -2^63, and in i_bits_a the 2^61 - 1
    // of its running minimum wins at position 0.
    {"costs whose sum wraps", "1\n-\n9223372036854775807 1\n",
     {{"i_dp", "-9223372036854775808"}, {"i_split_a", "-9223372036854775808"},
      {"i_split_b", "-9223372036854775808"}, {"i_bits_a", "-6917529027641081857"},
      {"i_bits_b", "-9223372036854775808"}}},
    {"a negative n: i_split_a reads no sign and writes 0", "-3\n3 5\n", {{"i_split_a", "0"}}},
};

TEST(SignCost, Cases) {
    for (const Case& c : kCases)
        for (const auto& [program, number] : c.out) {
            SCOPED_TRACE(std::string(c.name) + " / " + program);
            expect_answer(run_program(program, "i", c.input), answer_bytes(program, number));
        }
}

// Sums that leave the 64-bit range must wrap, never trap (the sanitizer build checks it).
TEST(SignCost, ExtremeCostsStayDefined) {
    const std::string inputs[] = {
        "6\n-+-+--\n9223372036854775807 9223372036854775807\n",
        "6\n+-+-++\n-9223372036854775808 -9223372036854775808\n",
        "6\n--++-+\n-9223372036854775808 9223372036854775807\n",
    };
    for (const std::string& input : inputs)
        for (const char* program : kPrograms) {
            SCOPED_TRACE(std::string(program) + " on " + input);
            const RunResult r = run_program(program, "i", input);
            EXPECT_EQ(describe_end(r), "exit 0") << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_FALSE(r.output.empty());
        }
}

// A cover as one label per position: outside every segment, the first position of a
// segment, or a further position of the segment before it.
enum Label { kOutside, kFirst, kFurther };

using SegmentFilter = bool (*)(char first_sign, size_t length);

// The least cost over every cover of the signs whose segments all pass keep, found by
// trying all 3^n labellings (small n only).
int64_t least_cover_cost(const std::string& signs, int64_t a, int64_t b, SegmentFilter keep) {
    const size_t n = signs.size();
    int64_t labellings = 1;
    for (size_t i = 0; i < n; ++i) labellings *= 3;
    int64_t best = INT64_MAX;
    std::vector<int64_t> label(n);
    for (int64_t code = 0; code < labellings; ++code) {
        int64_t rest = code;
        for (size_t i = 0; i < n; ++i, rest /= 3) label[i] = rest % 3;
        bool cover = true;
        int64_t cost = 0;
        for (size_t i = 0; i < n && cover; ++i) {
            if (label[i] == kFurther && (i == 0 || label[i - 1] == kOutside)) cover = false;
            if (label[i] == kFirst) {
                size_t end = i + 1;
                while (end < n && label[end] == kFurther) ++end;
                cover = keep(signs[i], end - i);
                cost += a + b;
            }
            const bool inside = label[i] != kOutside;
            if ((signs[i] == '-') != inside) cost += a;   // a costed sign
        }
        if (cover && cost < best) best = cost;
    }
    return best;
}

bool any_segment(char, size_t) { return true; }
bool begins_at_minus(char first_sign, size_t) { return first_sign == '-'; }   // i_dp
bool two_or_more(char, size_t length) { return length >= 2; }                 // i_bits_a

TEST(SignCost, AgreesWithEveryCoverOnSmallStrings) {
    Rng rng(20261220);
    for (int k = 0; k < 120; ++k) {
        // Half the cases have both costs non-negative: there all five give the least cost.
        const bool non_negative = rng.chance(50);
        const std::string input =
            generated(rng, "I", {{"max-length", 8}, {"min-cost", non_negative ? 0 : -12}, {"max-cost", 12}});
        const std::vector<std::string> t = tokens_of(input);   // n, the signs, the two costs
        const std::string signs = t[1];
        const int64_t a = std::stoll(t[2]), b = std::stoll(t[3]);
        const int64_t least = least_cover_cost(signs, a, b, any_segment);
        const std::map<std::string, int64_t> want = {
            {"i_split_a", least},
            {"i_split_b", least},
            {"i_bits_b", least},
            {"i_dp", non_negative ? least : least_cover_cost(signs, a, b, begins_at_minus)},
            {"i_bits_a", non_negative ? least : least_cover_cost(signs, a, b, two_or_more)},
        };
        for (const auto& [program, number] : want) {
            SCOPED_TRACE(program + " on i.in:\n" + input);
            expect_answer(run_program(program, "i", input),
                          answer_bytes(program, std::to_string(number)));
        }
        if (HasFailure()) return;
    }
}

// The prefix recurrence of the task itself: f(i) is the best f(j) plus the cheaper way to pay
// for signs j to i - 1, as one piece outside every segment or as one segment.
int64_t prefix_recurrence(const std::string& signs, int64_t a, int64_t b) {
    const size_t n = signs.size();
    std::vector<int64_t> f(n + 1, INT64_MAX);
    f[0] = 0;
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 0; j < i; ++j) {
            int64_t minus = 0, plus = 0;
            for (size_t p = j; p < i; ++p) (signs[p] == '-' ? minus : plus) += 1;
            f[i] = std::min(f[i], f[j] + std::min(a * minus, a + b + a * plus));
        }
    return f[n];
}

TEST(SignCost, AgreesWithThePrefixRecurrenceOnLongerStrings) {
    // Long enough to cross the words of the bit vectors; runs of signs of random lengths.
    Rng rng(20261221);
    for (int k = 0; k < 20; ++k) {
        const int64_t n = rng.range(30, 200), plus_percent = rng.range(10, 90);
        std::string signs;
        while (static_cast<int64_t>(signs.size()) < n)
            signs += std::string(static_cast<size_t>(rng.range(1, 12)),
                                 rng.chance(static_cast<int32_t>(plus_percent)) ? '+' : '-');
        signs.resize(static_cast<size_t>(n));
        const bool non_negative = rng.chance(50);
        const int64_t a = rng.range(non_negative ? 0 : -1000, 1000);
        const int64_t b = rng.range(non_negative ? 0 : -5000, 5000);
        const std::string input = std::to_string(n) + "\n" + signs + "\n" + std::to_string(a) +
                                  " " + std::to_string(b) + "\n";
        const std::string want = std::to_string(prefix_recurrence(signs, a, b));
        for (const char* program : kPrograms) {
            const std::string name = program;
            if (!non_negative && (name == "i_dp" || name == "i_bits_a")) continue;
            SCOPED_TRACE(name + " on i.in:\n" + input);
            expect_answer(run_program(program, "i", input), answer_bytes(name, want));
        }
        if (HasFailure()) return;
    }
}

TEST(SignCost, TheLargestTablesAreFilled) {
    // n at the table limit: every position is used; one segment over all the '-' costs 2.
    expect_answer(run_program("i_dp", "i", "1000010\n" + std::string(1000010, '-') + "\n1 1\n"), "2");
    for (const char* program : {"i_split_a", "i_bits_a"}) {
        SCOPED_TRACE(program);
        expect_answer(run_program(program, "i", "1000000\n" + std::string(1000000, '-') + "\n1 1\n"),
                      "2\n");
    }
}

struct Refusal {
    const char* name;
    std::string input;
    std::vector<std::string> programs;
};

const Refusal kRefusals[] = {
    {"more signs than the table holds", "1000011\n" + std::string(1000011, '-') + "\n1 1\n",
     {"i_dp"}},
    {"more signs than the tables hold", "1000001\n" + std::string(1000001, '-') + "\n1 1\n",
     {"i_split_a", "i_split_b"}},
    {"a negative n", "-3\n+-+\n1 1\n", {"i_dp", "i_split_b", "i_bits_a", "i_bits_b"}},
    // Their arrays would pass the 2 GiB of a 32-bit program: 12 bytes a sign and a bit, 8 and
    // a bit. Refused before anything is allocated or read.
    {"one sign more than 2 GiB hold", "177112054\n-\n1 1\n", {"i_bits_a"}},
    {"one sign more than 2 GiB hold", "264305680\n-\n1 1\n", {"i_bits_a", "i_bits_b"}},
    {"a word shorter than n", "5\n-+-\n1 1\n", {"i_dp"}},
    {"spaced signs", "5\n- - +\n-\n  -\n2 1\n", {"i_dp"}},
    {"a number where the word should be", "2\n3 1\n", {"i_dp"}},
};

TEST(SignCost, BadInputIsRefused) {
    for (const Refusal& c : kRefusals)
        for (const std::string& program : c.programs) {
            SCOPED_TRACE(std::string(c.name) + " / " + program);
            expect_refused(run_program(program, "i", c.input), program);
        }
}

}  // namespace
