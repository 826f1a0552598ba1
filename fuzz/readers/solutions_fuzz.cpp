// libFuzzer target for pset's reader of the solutions file: every input either loads, or is
// refused with a std::runtime_error whose message names the file and a line
// ("problems.json:LINE: what"). Anything else (another exception, a sanitizer report, a
// hang) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "solutions.hpp"

namespace {

// "problems.json:" + digits + ": " + a reason, on one line.
bool names_file_and_line(const std::string& message) {
    const std::string file = "problems.json:";
    if (message.rfind(file, 0) != 0) return false;
    size_t at = file.size();
    const size_t digits = at;
    while (at < message.size() && message[at] >= '0' && message[at] <= '9') ++at;
    return at > digits && message.compare(at, 2, ": ") == 0 && message.size() > at + 2 &&
           message.find('\n') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        parse_solutions(text, "problems.json");
    } catch (const std::runtime_error& e) {
        if (!names_file_and_line(e.what())) {
            std::fprintf(stderr, "a mistake without its file and line: %s\n", e.what());
            std::abort();
        }
    }
    return 0;
}
