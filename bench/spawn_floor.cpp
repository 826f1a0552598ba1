// spawn_floor: the floor of a stress test's cost. Starts each given program once per round in
// one directory holding the input file, waits for it, and prints the rounds per second: what
// a stress job would reach if running the two programs were all it did.
//
//   spawn_floor ROUNDS INPUT_FILE PROGRAM...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: spawn_floor ROUNDS INPUT_FILE PROGRAM...\n");
        return 2;
    }
    const long rounds = std::atol(argv[1]);
    const fs::path input = fs::absolute(argv[2]);
    std::vector<std::string> programs;
    for (int i = 3; i < argc; ++i) programs.push_back(fs::absolute(argv[i]).string());

    std::string pattern = "/dev/shm/spawn_floor.XXXXXX";
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path dir = pattern;
    fs::copy_file(input, dir / input.filename());
    fs::current_path(dir);

    const auto start = std::chrono::steady_clock::now();
    for (long r = 0; r < rounds; ++r)
        for (std::string& p : programs) {
            char* args[] = {p.data(), nullptr};
            pid_t pid;
            if (posix_spawn(&pid, p.c_str(), nullptr, nullptr, args, environ) != 0) return 1;
            int status;
            waitpid(pid, &status, 0);
        }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    fs::current_path("/");
    fs::remove_all(dir);
    std::printf("%.0f\n", static_cast<double>(rounds) / seconds);
    return 0;
}
