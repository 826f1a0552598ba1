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

RunResult run_here(const std::string& program, const std::string& letter,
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
        // The program starts with the signals a shell would give it, whatever its caller
        // ignores (SIGPIPE here, SIGINT in the helper).
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigaction(SIGINT, &standard, nullptr);
        sigaction(SIGPIPE, &standard, nullptr);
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

// ---- Runs through a helper process ----------------------------------------------------
// The kernel counts a child's peak memory from the fork, the parent's copied pages
// included; a small helper, started fresh with exec, forks the runs instead of the
// caller, so that their peaks are their own. The helper reads requests on its standard
// input and answers on its standard output (serve_runs), one run at a time.

namespace wire {

void put(std::string& b, const void* p, size_t n) { b.append(static_cast<const char*>(p), n); }
void put(std::string& b, int64_t v) { put(b, &v, sizeof v); }
void put(std::string& b, double v) { put(b, &v, sizeof v); }
void put(std::string& b, const std::string& s) {
    put(b, static_cast<int64_t>(s.size()));
    b += s;
}

bool write_all(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool read_all(int fd, void* p, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, static_cast<char*>(p) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// A message: its length, then its bytes.
bool send(int fd, const std::string& body) {
    std::string b;
    put(b, body);
    return write_all(fd, b);
}

bool receive(int fd, std::string& body) {
    int64_t size = 0;
    if (!read_all(fd, &size, sizeof size) || size < 0) return false;
    body.resize(static_cast<size_t>(size));
    return read_all(fd, body.data(), body.size());
}

struct Reader {
    const std::string& b;
    size_t at = 0;
    bool ok = true;
    void get(void* p, size_t n) {
        if (at + n > b.size()) { ok = false; return; }
        std::memcpy(p, b.data() + at, n);
        at += n;
    }
    int64_t number() { int64_t v = 0; get(&v, sizeof v); return v; }
    double real() { double v = 0; get(&v, sizeof v); return v; }
    std::string text() {
        const int64_t n = number();
        if (!ok || n < 0 || at + static_cast<size_t>(n) > b.size()) { ok = false; return ""; }
        std::string s = b.substr(at, static_cast<size_t>(n));
        at += static_cast<size_t>(n);
        return s;
    }
};

}  // namespace wire

std::string helper_path;                     // set once, before any thread runs

struct Helper {
    pid_t pid = -1;
    int to = -1, from = -1;
    bool failed = false;
    ~Helper() {
        if (pid < 0) return;
        close(to);                           // end of requests: the helper exits
        close(from);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    }
    bool start() {
        int request[2], answer[2];
        if (pipe2(request, O_CLOEXEC) != 0) return false;
        if (pipe2(answer, O_CLOEXEC) != 0) {
            close(request[0]);
            close(request[1]);
            return false;
        }
        std::string path = helper_path;
        char* argv[] = {path.data(), nullptr};
        pid = fork();
        if (pid == 0) {
            dup2(request[0], 0);
            dup2(answer[1], 1);
            execv(path.c_str(), argv);
            _exit(127);
        }
        close(request[0]);
        close(answer[1]);
        to = request[1];
        from = answer[0];
        if (pid < 0) {
            close(to);
            close(from);
            return false;
        }
        return true;
    }
};

std::optional<RunResult> run_in_helper(const std::string& program, const std::string& letter,
                                       const RunOptions& options) {
    thread_local Helper helper;
    if (helper.failed) return std::nullopt;
    if (helper.pid < 0 && !helper.start()) {
        helper.failed = true;
        return std::nullopt;
    }
    std::string request;
    wire::put(request, program);
    wire::put(request, letter);
    wire::put(request, static_cast<int64_t>(options.args.size()));
    for (const std::string& a : options.args) wire::put(request, a);
    wire::put(request, static_cast<int64_t>(options.input.has_value()));
    wire::put(request, options.input.value_or(""));
    wire::put(request, static_cast<int64_t>(options.output_is_directory));
    wire::put(request, options.time_limit);
    std::string answer;
    if (!wire::send(helper.to, request) || !wire::receive(helper.from, answer)) {
        helper.failed = true;                // a helper that died takes no more runs
        return std::nullopt;
    }
    wire::Reader in{answer};
    RunResult r;
    r.exited = in.number() != 0;
    r.status = static_cast<int32_t>(in.number());
    r.signal = static_cast<int32_t>(in.number());
    r.timed_out = in.number() != 0;
    r.has_output = in.number() != 0;
    r.output = in.text();
    r.out = in.text();
    r.err = in.text();
    r.cpu_seconds = in.real();
    r.wall_seconds = in.real();
    r.peak_kib = in.number();
    r.failure = in.text();
    if (!in.ok) {
        helper.failed = true;
        return std::nullopt;
    }
    return r;
}

}  // namespace

void run_through_helper(const std::string& helper) {
    helper_path = helper;
    std::signal(SIGPIPE, SIG_IGN);           // a helper that died must not end the caller
}

RunResult run_program_at(const std::string& program, const std::string& letter,
                         const RunOptions& options) {
    if (!helper_path.empty())
        if (std::optional<RunResult> r = run_in_helper(program, letter, options)) return *r;
    return run_here(program, letter, options);
}

int serve_runs() {
    // An interrupt from the terminal ends the caller; the helper finishes the run it is in
    // (killing it at its time limit) and ends when its input does, so that no run is left.
    std::signal(SIGINT, SIG_IGN);
    for (std::string request; wire::receive(0, request);) {
        wire::Reader in{request};
        const std::string program = in.text(), letter = in.text();
        RunOptions options;
        const int64_t args = in.number();
        for (int64_t i = 0; in.ok && i < args; ++i) options.args.push_back(in.text());
        const bool has_input = in.number() != 0;
        std::string input = in.text();
        if (has_input) options.input = std::move(input);
        options.output_is_directory = in.number() != 0;
        options.time_limit = in.real();
        if (!in.ok) return 1;
        const RunResult r = run_here(program, letter, options);
        std::string answer;
        wire::put(answer, static_cast<int64_t>(r.exited));
        wire::put(answer, static_cast<int64_t>(r.status));
        wire::put(answer, static_cast<int64_t>(r.signal));
        wire::put(answer, static_cast<int64_t>(r.timed_out));
        wire::put(answer, static_cast<int64_t>(r.has_output));
        wire::put(answer, r.output);
        wire::put(answer, r.out);
        wire::put(answer, r.err);
        wire::put(answer, r.cpu_seconds);
        wire::put(answer, r.wall_seconds);
        wire::put(answer, r.peak_kib);
        wire::put(answer, r.failure);
        if (!wire::send(1, answer)) return 1;
    }
    return 0;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string describe_end(const RunResult& r) {
    if (!r.failure.empty()) return "not run: " + r.failure;
    if (r.timed_out) return "time limit";
    if (r.exited) return "exit " + std::to_string(r.status);
    return "signal " + std::to_string(r.signal);
}
