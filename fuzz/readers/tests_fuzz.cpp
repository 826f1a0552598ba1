// libFuzzer target for pset's readers of a problem's test: the contract check of every
// problem and, for a test inside the contract (the only ones `pset stress` shrinks), the
// readers that shrinking uses: its size, its numbers, its smaller tests. The first byte of
// the input picks the problem; the rest is the test. Every test must be read without a
// crash, a sanitizer report or a hang, and a test outside the contract told in one line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shrink.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kLetters[] = {"A", "C", "D", "F", "G", "H", "I"};
    GenRequest request;
    request.letter = kLetters[data[0] % 7];
    const std::string test(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string fault = shrink::check_test(request, test);
    if (fault.find('\n') != std::string::npos) {
        std::fprintf(stderr, "a fault of more than one line: %s\n", fault.c_str());
        std::abort();
    }
    if (!fault.empty()) return 0;
    shrink::size_of(request.letter, test);
    shrink::numbers(request.letter, test);
    const shrink::Steps steps = shrink::smaller_tests(request.letter, test);
    for (size_t k = 0; k < steps.count && k < 8; ++k) steps.make(k);
    return 0;
}
