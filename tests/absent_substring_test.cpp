// Problem G: g_absent.
#include "harness.hpp"

namespace {

struct Case {
    const char* name;
    std::string input;
    std::string out;
};

// Every ordered pair of letters as adjacent characters: a de Bruijn sequence over a..z.
std::string all_pairs() {
    std::string text;
    for (char c1 = 'a'; c1 <= 'z'; ++c1)
        for (char c2 = 'a'; c2 <= 'z'; ++c2) text += std::string{c1, c2};
    return text;   // pairs at even positions cover all 676
}

const Case kCases[] = {
    {"the empty text lacks every letter", "0\n", "a\n"},
    {"an empty file", "", "a\n"},
    {"the first letter that the text lacks", "1\na\n", "b\n"},
    {"'a' is tested first", "25\nbcdefghijklmnopqrstuvwxyz\n", "a\n"},
    {"every letter, no letter twice in a row", "26\nabcdefghijklmnopqrstuvwxyz\n", "aa\n"},
    {"aa and ab occur", "27\naabcdefghijklmnopqrstuvwxyz\n", "ac\n"},
    {"pairs count only in their order", "26\nzyxwvutsrqponmlkjihgfedcba\n", "aa\n"},
    {"upper-case letters never match", "3\nABC\n", "a\n"},
    {"only the first word is the text", "3\nabc defghijklmnopqrstuvwxyz\n", "d\n"},
    {"the count is not used", "999\nb\n", "a\n"},
    {"a text where the count should be: the stream fails, the text stays empty",
     "bcdefghijklmnopqrstuvwxyz\n", "a\n"},
    {"all 676 pairs occur: no answer", "1352\n" + all_pairs() + "\n", ""},
};

TEST(AbsentSubstring, Cases) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        expect_answer(run_program("g_absent", "g", c.input), c.out);
    }
}

// The model: the first of the 702 candidates that is not a substring of the text.
std::string first_absent(const std::string& text) {
    for (char c = 'a'; c <= 'z'; ++c)
        if (text.find(c) == std::string::npos) return std::string{c} + "\n";
    for (char c1 = 'a'; c1 <= 'z'; ++c1)
        for (char c2 = 'a'; c2 <= 'z'; ++c2)
            if (text.find(std::string{c1, c2}) == std::string::npos) return std::string{c1, c2} + "\n";
    return "";
}

TEST(AbsentSubstring, EveryPairButOne) {
    // The pairs stand apart, split by 'A', so that no pair forms across two of them.
    for (const std::string missing : {"zz", "yq", "az"}) {
        std::string text;
        for (char c1 = 'a'; c1 <= 'z'; ++c1)
            for (char c2 = 'a'; c2 <= 'z'; ++c2)
                if (std::string{c1, c2} != missing) text += std::string{c1, c2, 'A'};
        SCOPED_TRACE(missing);
        expect_answer(run_program("g_absent", "g", "0\n" + text + "\n"), missing + "\n");
    }
}

TEST(AbsentSubstring, AgreesWithTheModelOnRandomTexts) {
    Rng rng(20261220);
    for (int k = 0; k < 300; ++k) {
        // Few letters make missing pairs likely; many make every letter occur.
        const int64_t letters = rng.range(2, 26);
        const bool alphabet = rng.chance(30);
        const std::string input =
            generated(rng, "G", {{"max-length", 400}, {"letters", letters}, {"other", 5}, {"alphabet", alphabet}});
        const std::vector<std::string> t = tokens_of(input);
        const std::string text = t.size() > 1 ? t[1] : "";
        SCOPED_TRACE("g.in: " + input);
        expect_answer(run_program("g_absent", "g", input), first_absent(text));
    }
}

}  // namespace
