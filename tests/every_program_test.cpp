// What every solver of every problem module does alike: a missing input file, and an output
// file that cannot be created, are refused the one way (a directory stands in its place:
// the tests run as root, so permissions alone would stop nothing). f_queue too: its streams
// are opened before main, but a missing f.in is not answered 0.
#include "harness.hpp"

namespace {

TEST(EveryProgram, FileProblemsAreRefused) {
    for (const problems::Module* m : problems::all()) {
        const std::string good_input = problems::generate(problems::ladder(*m).front());
        for (const problems::Program& p : m->programs) {
            SCOPED_TRACE(p.name + " with no " + m->lower() + ".in, then with " + m->lower() + ".out a directory");
            expect_refused(run_with(p.name, m->lower(), {}), p.name);
            RunOptions blocked;
            blocked.input = good_input;
            blocked.output_is_directory = true;
            expect_refused(run_with(p.name, m->lower(), blocked), p.name);
            const RunResult free = run_program(p.name, m->lower(), good_input);   // the same input is answered
            expect_answer(free, free.output);
        }
    }
}

}  // namespace
