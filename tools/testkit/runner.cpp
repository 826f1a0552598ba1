#include "runner.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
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

// A message is one MessagePack document, framed by its length (8 bytes, this machine's
// order: both ends are on one machine). The bytes of files and streams travel as binary
// values, so NUL, 0xff and text that is not UTF-8 arrive as they were.
namespace wire {

using nlohmann::json;

json bytes(const std::string& s) { return json::binary(std::vector<uint8_t>(s.begin(), s.end())); }

std::string bytes_of(const json& j) {
    const json::binary_t& b = j.get_binary();
    return std::string(b.begin(), b.end());
}

bool write_all(int fd, const void* p, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, static_cast<const char*>(p) + done, size - done);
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

bool send(int fd, const json& message) {
    const std::vector<uint8_t> body = json::to_msgpack(message);
    const uint64_t size = body.size();
    return write_all(fd, &size, sizeof size) && write_all(fd, body.data(), body.size());
}

// False at the end of the input or on a frame that is not a whole MessagePack document.
bool receive(int fd, json& message) {
    uint64_t size = 0;
    if (!read_all(fd, &size, sizeof size) || size > (uint64_t{1} << 40)) return false;
    std::vector<uint8_t> body(static_cast<size_t>(size));
    if (!read_all(fd, body.data(), body.size())) return false;
    message = json::from_msgpack(body, true, false);
    return !message.is_discarded();
}

json request(const std::string& program, const std::string& letter, const RunOptions& o) {
    return {{"program", program},
            {"letter", letter},
            {"args", o.args},
            {"input", o.input ? bytes(*o.input) : json()},
            {"output_is_directory", o.output_is_directory},
            {"time_limit", o.time_limit},
            {"cpu_limit", o.cpu_limit},
            {"memory_limit_mib", o.memory_limit_mib},
            {"output_limit_bytes", o.output_limit_bytes},
            {"process_limit", o.process_limit}};
}

// Throws json::exception on a request that lacks a field or has one of the wrong type.
RunOptions options_of(const json& j) {
    RunOptions o;
    j.at("args").get_to(o.args);
    if (!j.at("input").is_null()) o.input = bytes_of(j.at("input"));
    j.at("output_is_directory").get_to(o.output_is_directory);
    j.at("time_limit").get_to(o.time_limit);
    j.at("cpu_limit").get_to(o.cpu_limit);
    j.at("memory_limit_mib").get_to(o.memory_limit_mib);
    j.at("output_limit_bytes").get_to(o.output_limit_bytes);
    j.at("process_limit").get_to(o.process_limit);
    return o;
}

json answer(const RunResult& r) {
    return {{"exited", r.exited},
            {"status", r.status},
            {"signal", r.signal},
            {"timed_out", r.timed_out},
            {"memory_exceeded", r.memory_exceeded},
            {"output_exceeded", r.output_exceeded},
            {"has_output", r.has_output},
            {"output", bytes(r.output)},
            {"out", bytes(r.out)},
            {"err", bytes(r.err)},
            {"cpu_seconds", r.cpu_seconds},
            {"wall_seconds", r.wall_seconds},
            {"peak_kib", r.peak_kib},
            {"failure", r.failure}};
}

RunResult result_of(const json& j) {
    RunResult r;
    j.at("exited").get_to(r.exited);
    j.at("status").get_to(r.status);
    j.at("signal").get_to(r.signal);
    j.at("timed_out").get_to(r.timed_out);
    j.at("memory_exceeded").get_to(r.memory_exceeded);
    j.at("output_exceeded").get_to(r.output_exceeded);
    j.at("has_output").get_to(r.has_output);
    r.output = bytes_of(j.at("output"));
    r.out = bytes_of(j.at("out"));
    r.err = bytes_of(j.at("err"));
    j.at("cpu_seconds").get_to(r.cpu_seconds);
    j.at("wall_seconds").get_to(r.wall_seconds);
    j.at("peak_kib").get_to(r.peak_kib);
    j.at("failure").get_to(r.failure);
    return r;
}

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
    nlohmann::json answer;
    try {
        if (wire::send(helper.to, wire::request(program, letter, options)) &&
            wire::receive(helper.from, answer))
            return wire::result_of(answer);
    } catch (const nlohmann::json::exception&) {
    }
    helper.failed = true;                    // a helper that died or garbled takes no more runs
    return std::nullopt;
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
    try {
        for (nlohmann::json request; wire::receive(0, request);) {
            const RunResult r = run_here(request.at("program").get<std::string>(),
                                         request.at("letter").get<std::string>(), wire::options_of(request));
            if (!wire::send(1, wire::answer(r))) return 1;
        }
    } catch (const nlohmann::json::exception&) {
        return 1;                            // a request that is no request: the caller is broken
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
