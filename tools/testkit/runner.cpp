#include "runner.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A fresh private directory under TMPDIR (or /tmp), removed when the run is over.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/pset.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data())) path = name.data();
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
};

void kill_group(pid_t pid) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
}

// Waits for the child, killing its process group at the deadline; returns false on timeout.
// A pidfd lets poll() sleep until the exit; where the kernel has none, the wait polls.
bool wait_with_deadline(pid_t pid, double limit, int& status, rusage& usage) {
    if (limit > 0) {
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            int ready;
            do ready = poll(&p, 1, static_cast<int>(limit * 1000));
            while (ready < 0 && errno == EINTR);
            close(pidfd);
            if (ready == 0) {
                kill_group(pid);
                while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
                return false;
            }
        } else {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limit);
            for (;;) {
                const pid_t done = wait4(pid, &status, WNOHANG, &usage);
                if (done == pid || (done < 0 && errno != EINTR)) return true;
                if (std::chrono::steady_clock::now() >= deadline) {
                    kill_group(pid);
                    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
                    return false;
                }
                usleep(1000);
            }
        }
    }
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    return true;
}

}  // namespace

RunResult run_program_at(const std::string& program, const std::string& letter,
                         const RunOptions& options) {
    RunResult r;
    ScratchDir scratch;
    if (scratch.path.empty()) {
        r.failure = "cannot create a scratch directory";
        return r;
    }
    const fs::path work = scratch.path / "work";
    const fs::path out_path = scratch.path / "stdout", err_path = scratch.path / "stderr";
    std::error_code ec;
    fs::create_directory(work, ec);
    if (ec || (options.input && !write_file(work / (letter + ".in"), *options.input))) {
        r.failure = "cannot prepare the work directory";
        return r;
    }
    if (options.output_is_directory) fs::create_directory(work / (letter + ".out"), ec);

    // Everything the child needs is prepared before fork: it only calls async-signal-safe
    // functions, so this is safe in a threaded caller too.
    const std::string work_s = work.string(), out_s = out_path.string(), err_s = err_path.string();
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        r.failure = std::string("fork: ") + std::strerror(errno);
        return r;
    }
    if (pid == 0) {
        setpgid(0, 0);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open(out_s.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_s.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(work_s.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    setpgid(pid, pid);

    int status = 0;
    rusage usage{};
    r.timed_out = !wait_with_deadline(pid, options.time_limit, status, usage);
    r.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peak_kib = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        r.exited = !r.timed_out;
        r.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }

    const fs::path answer = work / (letter + ".out");
    r.has_output = fs::is_regular_file(answer, ec);
    if (r.has_output) r.output = read_file(answer);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

std::string describe_end(const RunResult& r) {
    if (!r.failure.empty()) return "not run: " + r.failure;
    if (r.timed_out) return "time limit";
    if (r.exited) return "exit " + std::to_string(r.status);
    return "signal " + std::to_string(r.signal);
}
