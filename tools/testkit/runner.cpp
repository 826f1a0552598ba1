#include "runner.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr int64_t kDefaultOutputLimit = int64_t{64} << 20;
constexpr int32_t kDefaultFileLimit = 64;
constexpr int32_t kDefaultProcessLimit = 128;
constexpr uid_t kNobody = 65534;             // the user an isolated run runs as, in cgroups
constexpr uid_t kRunUsers = 0x50000000;      // the first user of runs capped by RLIMIT_NPROC

bool is_helper = false;                      // this process is pset_runner (serve_runs)

// ---- What an interrupted process must clean up -----------------------------------------
// Each thread that runs programs, and each helper, holds a slot here, so that a signal
// handler can find the runs in progress (process group, run directory, cgroups) and the
// helpers without taking a lock.

constexpr int kGroups = 3;                   // v1: memory, pids, cpuacct; v2: one

struct Slot {
    std::atomic<bool> used{false};
    std::atomic<pid_t> pid{0};               // a run's process group, or a helper (or kStarting)
    char scratch[PATH_MAX] = "";             // the run's directory
    char groups[kGroups][PATH_MAX] = {};     // the run's cgroups
};
constexpr int kSlots = 256;
constexpr pid_t kStarting = -1;              // a helper being started
Slot run_slots[kSlots], helper_slots[kSlots];

Slot* claim(Slot* slots) {
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (slots[i].used.compare_exchange_strong(expected, true)) return &slots[i];
    }
    return nullptr;                          // more threads than slots: not cleaned on a signal
}

void copy_path(char* to, const std::string& from) {
    const size_t n = std::min(from.size(), size_t{PATH_MAX - 1});
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

// Removes a directory tree with system calls only (safe in a signal handler). Entries are
// removed a buffer at a time, reading the directory again from its start, until it is empty.
void remove_tree_at(int parent, const char* name, int depth) {
    if (unlinkat(parent, name, 0) == 0 || depth > 64) return;
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    alignas(dirent64) char buffer[2048];
    for (bool removed = true; removed;) {
        removed = false;
        lseek(fd, 0, SEEK_SET);
        for (long n; (n = syscall(SYS_getdents64, fd, buffer, sizeof buffer)) > 0;)
            for (long at = 0; at < n;) {
                const dirent64* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
                remove_tree_at(fd, entry->d_name, depth + 1);
                removed = true;
            }
    }
    close(fd);
    unlinkat(parent, name, AT_REMOVEDIR);
}

// Kills every process listed in a cgroup's "cgroup.procs" (system calls only); true when
// there was one.
bool kill_listed(const char* group, int sig = SIGKILL) {
    char path[PATH_MAX + 16];
    const size_t n = std::strlen(group);
    if (n == 0 || n + 14 >= sizeof path) return false;
    std::memcpy(path, group, n);
    std::memcpy(path + n, "/cgroup.procs", 14);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool any = false;
    char buffer[4096];
    pid_t pid = 0;
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        for (ssize_t i = 0; i < got; ++i)
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                pid = pid * 10 + (buffer[i] - '0');
            } else {
                if (pid > 0 && pid != getpid()) {
                    kill(pid, sig);
                    any = true;
                }
                pid = 0;
            }
    close(fd);
    return any;
}

// Where a process's runs leave things, all named after it ("pset.<pid>.<thread>..."): the
// run directories' folder and the folders of its cgroups. Set before any run.
constexpr int kPlaces = kGroups + 1;
char leftover_places[kPlaces][PATH_MAX] = {};

// "pset.<pid>." (system calls only).
size_t own_prefix(pid_t pid, char* to) {
    char digits[16];
    size_t n = 0;
    for (uint32_t v = static_cast<uint32_t>(pid); n == 0 || v > 0; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
    std::memcpy(to, "pset.", 5);
    for (size_t i = 0; i < n; ++i) to[5 + i] = digits[n - 1 - i];
    to[5 + n] = '.';
    to[6 + n] = '\0';
    return 6 + n;
}

// Removes what the runs of process `pid` (a helper that died) left: their directories, and
// their cgroups after killing what is in them (system calls only).
void remove_leftovers_of(pid_t pid) {
    char prefix[32];
    const size_t length = own_prefix(pid, prefix);
    for (const char* place : leftover_places) {
        if (!place[0]) continue;
        const int dir = open(place, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0) continue;
        const bool groups = place != leftover_places[0];
        alignas(dirent64) char buffer[2048];
        for (long n; (n = syscall(SYS_getdents64, dir, buffer, sizeof buffer)) > 0;)
            for (long at = 0; at < n;) {
                const dirent64* entry = reinterpret_cast<const dirent64*>(buffer + at);
                at += entry->d_reclen;
                if (std::strncmp(entry->d_name, prefix, length) != 0) continue;
                if (!groups) {
                    remove_tree_at(dir, entry->d_name, 0);
                    continue;
                }
                char group[PATH_MAX];
                const size_t a = std::strlen(place), b = std::strlen(entry->d_name);
                if (a + b + 2 >= sizeof group) continue;
                std::memcpy(group, place, a);
                group[a] = '/';
                std::memcpy(group + a + 1, entry->d_name, b + 1);
                for (int round = 0; round < 1000 && kill_listed(group); ++round) usleep(1000);
                for (int round = 0; round < 100 && rmdir(group) != 0 && errno == EBUSY; ++round) usleep(1000);
            }
        close(dir);
    }
}

// Ends a helper: asked first (SIGTERM, and SIGCONT should a run have stopped it), so that it
// ends its run and cleans up, killed after two seconds; then what it left is removed.
void end_helper(pid_t pid, bool ask) {
    if (ask) {
        kill(pid, SIGTERM);
        kill(pid, SIGCONT);
        for (int round = 0; round < 2000; ++round) {
            const pid_t got = waitpid(pid, nullptr, WNOHANG);
            if (got == pid || (got < 0 && errno != EINTR)) {
                remove_leftovers_of(pid);
                return;
            }
            usleep(1000);
        }
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
    remove_leftovers_of(pid);
}

// The caller's handler of SIGINT, SIGTERM and SIGHUP: ends the helpers (which end their
// runs and remove what the runs left) and the runs forked here, removes their directories,
// then dies of the signal as it would have.
std::atomic<bool> terminating{false};        // the caller is ending: no run may start

void on_caller_signal(int sig) {
    terminating = true;
    for (Slot& s : helper_slots) {
        for (int wait = 0; wait < 100 && s.pid.load() == kStarting; ++wait) usleep(1000);
        if (const pid_t p = s.pid.load(); p > 0) {
            kill(p, SIGTERM);
            kill(p, SIGCONT);
        }
    }
    for (Slot& s : run_slots)
        if (const pid_t p = s.pid.load()) {
            kill(-p, SIGKILL);
            for (int round = 0; round < 100; ++round) {
                bool any = false;
                for (const char* g : s.groups) any = kill_listed(g) || any;
                if (!any) break;
                usleep(1000);
            }
        }
    for (Slot& s : helper_slots)
        if (const pid_t p = s.pid.load(); p > 0) end_helper(p, true);
    for (Slot& s : run_slots) {
        if (s.scratch[0]) remove_tree_at(AT_FDCWD, s.scratch, 0);
        for (const char* g : s.groups)
            if (g[0]) rmdir(g);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

// The helper's handler: notes the signal and wakes the wait it is in (a byte on a pipe
// that every wait of the helper polls), so that the run in progress is ended and cleaned
// up on the ordinary path.
volatile sig_atomic_t stop_signal = 0;
int stop_pipe[2] = {-1, -1};

void on_helper_signal(int sig) {
    stop_signal = sig;
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(stop_pipe[1], &byte, 1);
}

void handle_signals(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
}

// ---- Files -----------------------------------------------------------------------------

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

bool write_bytes(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool done = write_all(fd, bytes.data(), bytes.size());
    return close(fd) == 0 && done;
}

// Copies a file without reading it into memory (copy_file_range, else a small buffer).
bool copy_into(const std::string& from, const std::string& to) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t{1} << 30, 0);
        if (n > 0) continue;
        if (n == 0) break;
        if (errno == EINTR) continue;
        char buffer[1 << 16];
        for (ssize_t got; ok && (got = read(in, buffer, sizeof buffer)) != 0;) {
            if (got < 0 && errno == EINTR) continue;
            ok = got > 0 && write_all(out, buffer, static_cast<size_t>(got));
        }
        break;
    }
    close(in);
    return close(out) == 0 && ok;
}

// At most limit bytes of a regular file (none: not one); sets *full when it holds more.
std::optional<std::string> read_capped(const std::string& path, int64_t limit, bool* full) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(std::clamp<int64_t>(st.st_size, 0, limit)), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(done);
    if (full && st.st_size > limit) *full = true;
    return bytes;
}

// Run directories live on disk, under TMPDIR or /tmp: what a run writes is its output, and
// must not count as its memory (a tmpfs holds its files in memory).
std::string scratch_base() {
    if (const char* base = std::getenv("TMPDIR"); base && *base) return base;
    return "/tmp";
}

// A fresh private directory for one run, "pset.<pid>.<thread>.XXXXXX": "work" (the
// program's current directory), "stdout" and "stderr", and for an isolated run "root" (its
// root folder is mounted there), removed when the run is over.
struct ScratchDir {
    std::string path, work, out, err, root, in_file, out_file;
    ScratchDir(const std::string& letter, Slot* slot) : slot_(slot) {
        static const std::string base = scratch_base();
        std::string name = base + "/pset." + std::to_string(getpid()) + "." + std::to_string(gettid()) + ".XXXXXX";
        if (!mkdtemp(name.data())) return;
        path = name;
        if (slot_) copy_path(slot_->scratch, path);
        work = path + "/work";
        out = path + "/stdout";
        err = path + "/stderr";
        root = path + "/root";
        in_file = work + "/" + letter + ".in";
        out_file = work + "/" + letter + ".out";
        if (mkdir(work.c_str(), 0700) != 0) work.clear();
    }
    ~ScratchDir() {
        if (path.empty()) return;
        remove_tree_at(AT_FDCWD, path.c_str(), 0);
        if (slot_) slot_->scratch[0] = '\0';
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

  private:
    Slot* slot_;
};

// What a run left in its directories: the bytes of its files (its input excepted) and the
// number of its files and folders. Large counts stop early: past the limit is enough.
struct Written {
    int64_t bytes = 0, files = 0;
};

void add_written(int dir_fd, const char* skip, Written& w, int depth) {
    DIR* dir = fdopendir(dir_fd);
    if (!dir) {
        close(dir_fd);
        return;
    }
    for (dirent* e; (e = readdir(dir)) != nullptr && w.files < (int64_t{1} << 20);) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (depth == 0 && skip && std::strcmp(e->d_name, skip) == 0) continue;
        struct stat st {};
        if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        ++w.files;
        if (S_ISREG(st.st_mode)) w.bytes += st.st_size;
        if (S_ISDIR(st.st_mode) && depth < 64) {
            const int sub = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) add_written(sub, nullptr, w, depth + 1);
        }
    }
    closedir(dir);
}

Written written_by(const ScratchDir& scratch, const std::string& letter) {
    Written w;
    const int fd = open(scratch.work.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) add_written(fd, (letter + ".in").c_str(), w, 0);
    struct stat st {};
    for (const std::string* f : {&scratch.out, &scratch.err})
        if (stat(f->c_str(), &st) == 0) w.bytes += st.st_size;
    return w;
}

// (O_CREAT: an existing file of a cgroup opens as it is; a fake one made for tests is made.)
bool write_text(const std::string& path, const std::string& text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return ok;
}

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The number after `key` in a file of "key value" lines (cpu.stat, memory.events, ...).
int64_t keyed_value(const std::string& path, const std::string& key) {
    std::ifstream in(path);
    for (std::string k; in >> k;) {
        int64_t value = 0;
        if (!(in >> value)) break;
        if (k == key) return value;
    }
    return 0;
}

int64_t number_in(const std::string& path) {
    std::ifstream in(path);
    int64_t value = 0;
    in >> value;
    return value;
}

// ---- What the machine allows ----------------------------------------------------------
// Cgroup v1 needs the memory, pids and cpuacct controllers writable below this process's
// groups; cgroup v2 a group whose children may have the memory and pids controllers: the
// root (as root), a group named by PSET_RUNNER_CGROUP2, or this process's own group when it
// is delegated to it and holds no other process (pset then moves itself into a child of it,
// "pset.<pid>.self", and enables the controllers). Each helper makes its runs' groups
// "pset.<pid>.<thread>" below these, once.

enum class Accounting { cgroup_v1, cgroup_v2, none };

bool has_word(const char* variable, const std::string& word) {
    const char* value = std::getenv(variable);
    if (!value) return false;
    std::stringstream words(value);
    for (std::string w; std::getline(words, w, ',');)
        if (w == word) return true;
    return false;
}

// The mount point of the v1 hierarchy of a controller, or of the v2 hierarchy ("").
std::string mount_point(const std::string& controller) {
    std::ifstream in("/proc/self/mounts");
    for (std::string line; std::getline(in, line);) {
        std::stringstream fields(line);
        std::string device, dir, type, options;
        fields >> device >> dir >> type >> options;
        if (controller.empty() ? type == "cgroup2" : type == "cgroup") {
            if (controller.empty()) return dir;
            std::stringstream words(options);
            for (std::string w; std::getline(words, w, ',');)
                if (w == controller) return dir;
        }
    }
    return "";
}

// This process's group in the hierarchy of a controller ("" for v2).
std::string own_group(const std::string& controller) {
    const std::string dir = mount_point(controller);
    if (dir.empty()) return "";
    std::ifstream in("/proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
        const size_t a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        std::stringstream names(line.substr(a + 1, b - a - 1));
        const std::string path = line.substr(b + 1);
        if (controller.empty() && b == a + 1) return dir + (path == "/" ? "" : path);
        for (std::string name; std::getline(names, name, ',');)
            if (name == controller) return dir + (path == "/" ? "" : path);
    }
    return "";
}

bool lists(const std::string& file, const std::vector<std::string>& words) {
    std::stringstream in(read_text(file));
    std::vector<std::string> have;
    for (std::string w; in >> w;) have.push_back(w);
    for (const std::string& w : words)
        if (std::find(have.begin(), have.end(), w) == have.end()) return false;
    return true;
}

// A group can be made below `dir`.
bool can_make_group(const std::string& dir) {
    const std::string probe = dir + "/pset." + std::to_string(getpid()) + ".probe";
    if (mkdir(probe.c_str(), 0755) != 0 && errno != EEXIST) return false;
    return rmdir(probe.c_str()) == 0;
}

// This process's own v2 group, delegated to it: it moves into a child and enables the
// controllers for the children (possible only when no other process is in the group).
bool take_delegated(const std::string& group) {
    std::stringstream procs(read_text(group + "/cgroup.procs"));
    std::vector<pid_t> members;
    for (pid_t p; procs >> p;) members.push_back(p);
    if (members != std::vector<pid_t>{getpid()}) return false;
    const std::string self = group + "/pset." + std::to_string(getpid()) + ".self";
    if (mkdir(self.c_str(), 0755) != 0 && errno != EEXIST) return false;
    if (!write_text(self + "/cgroup.procs", std::to_string(getpid()))) {
        rmdir(self.c_str());
        return false;
    }
    if (write_text(group + "/cgroup.subtree_control", "+memory +pids")) return true;
    write_text(group + "/cgroup.procs", std::to_string(getpid()));
    rmdir(self.c_str());
    return false;
}

struct Places {
    Accounting accounting = Accounting::none;
    std::string parents[kGroups];            // where the runs' groups are made
    bool isolated = false;
};

// The namespaces of an isolated run: as root the run's init enters the helper's network
// namespace; any other user makes a user namespace too, and a network namespace of its own.
int64_t isolation_flags() {
    const int64_t flags = CLONE_NEWPID | CLONE_NEWNS | CLONE_NEWIPC;
    return geteuid() == 0 ? flags : flags | CLONE_NEWUSER | CLONE_NEWNET;
}

// Namespaces of their own can be made (as root, or where user namespaces are allowed),
// unless the environment says otherwise. The caller tries once, with a child that ends at
// once, and tells its helpers when it cannot (a helper takes its word: a run that then
// cannot be isolated fails, and never runs without its namespaces).
bool can_isolate(bool try_it) {
    if (has_word("PSET_RUNNER", "no-isolation")) return false;
    if (!try_it) return true;
    for (int round = 0; round < 10; ++round) {
        const long pid = syscall(SYS_clone, isolation_flags() | CLONE_NEWNET | SIGCHLD, nullptr, nullptr, nullptr, nullptr);
        if (pid == 0) _exit(0);
        if (pid < 0) {
            usleep(10000);
            continue;
        }
        int status = 0;
        while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {}
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return false;
}

// The caller's word to its helpers, through their environment.
bool can_isolate_here() {
    if (can_isolate(!is_helper)) return true;
    const char* words = std::getenv("PSET_RUNNER");
    setenv("PSET_RUNNER", (std::string(words && *words ? words : "") + ",no-isolation").c_str(), 1);
    return false;
}

Places find_places() {
    Places p;
    p.isolated = can_isolate_here();
    if (has_word("PSET_RUNNER", "no-cgroups")) return p;
    if (const char* v2 = std::getenv("PSET_RUNNER_CGROUP2"); v2 && *v2) {
        p.accounting = Accounting::cgroup_v2;
        p.parents[0] = v2;
        return p;
    }
    bool v1 = true;
    const char* controllers[kGroups] = {"memory", "pids", "cpuacct"};
    for (int i = 0; i < kGroups; ++i) {
        p.parents[i] = own_group(controllers[i]);
        v1 = v1 && !p.parents[i].empty() && can_make_group(p.parents[i]);
    }
    if (v1) {
        p.accounting = Accounting::cgroup_v1;
        return p;
    }
    for (std::string& parent : p.parents) parent.clear();
    const std::string root = mount_point(""), own = own_group("");
    if (root.empty() || own.empty()) return p;
    const std::vector<std::string> needed = {"memory", "pids"};
    std::string base;
    if (lists(own + "/cgroup.subtree_control", needed)) base = own;
    else if (geteuid() == 0 && lists(root + "/cgroup.subtree_control", needed)) base = root;
    else if (lists(own + "/cgroup.controllers", needed) && take_delegated(own)) base = own;
    if (base.empty() || !can_make_group(base)) return p;
    p.accounting = Accounting::cgroup_v2;
    p.parents[0] = base;
    setenv("PSET_RUNNER_CGROUP2", base.c_str(), 1);   // the helpers make their groups there too
    return p;
}

const Places& places() {
    static const Places p = [] {
        Places found = find_places();
        copy_path(leftover_places[0], scratch_base());
        for (int i = 0; i < kGroups; ++i) copy_path(leftover_places[i + 1], found.parents[i]);
        return found;
    }();
    return p;
}

// ---- A thread's groups for its runs ----------------------------------------------------
// Made on first use and reused run after run; each run starts by noting where their
// counters stand (and resetting the peak), so that its CPU time and peak are its own.

bool has_swap() {
    std::ifstream in("/proc/swaps");
    std::string header, device;
    std::getline(in, header);
    return static_cast<bool>(in >> device);
}

// Ends every process of a group, and removes the groups below it. They are asked first
// (SIGTERM, a fifth of a second), so that a pset run by pset can clean up after itself.
void empty_group(const std::string& group) {
    if (kill_listed(group.c_str(), SIGTERM)) {
        for (int round = 0; round < 200 && kill_listed(group.c_str(), 0); ++round) usleep(1000);
        for (int round = 0; round < 1000 && kill_listed(group.c_str()); ++round) usleep(round < 10 ? 100 : 1000);
    }
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(group, ec))
        if (e.is_directory(ec)) {
            empty_group(e.path().string());
            rmdir(e.path().c_str());
        }
}

struct Cgroups {
    Accounting kind = Accounting::none;
    std::string dirs[kGroups];               // v1: memory, pids, cpuacct; v2: the one group
    int procs[kGroups] = {-1, -1, -1};       // their "cgroup.procs", open for the children
    int peak_fd = -1;                        // v2: "memory.peak", reset through this descriptor
    bool peak_resets = true;                 // v2: else a fresh group for every run
    int64_t memory_set = -2, pids_set = -2;  // the limits written last
    int64_t oom_before = 0, cpu_before = 0;  // where the counters stood
    int64_t left_before = 0;                 // what earlier runs left charged, page cache aside
    Slot* slot = nullptr;

    explicit Cgroups(Slot* s) : slot(s) { make(); }
    ~Cgroups() { destroy(); }
    Cgroups(const Cgroups&) = delete;
    Cgroups& operator=(const Cgroups&) = delete;

    void make() {
        const Places& p = places();
        const std::string name = "/pset." + std::to_string(getpid()) + "." + std::to_string(gettid());
        const int count = p.accounting == Accounting::cgroup_v1 ? kGroups : 1;
        bool ok = p.accounting != Accounting::none;
        for (int i = 0; ok && i < count; ++i) {
            dirs[i] = p.parents[i] + name;
            if (mkdir(dirs[i].c_str(), 0755) != 0 && errno != EEXIST) {
                dirs[i].clear();
                ok = false;
                break;
            }
            procs[i] = open((dirs[i] + "/cgroup.procs").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            ok = procs[i] >= 0;
        }
        if (!ok) {
            destroy();
            return;
        }
        kind = p.accounting;
        if (kind == Accounting::cgroup_v2) {
            write_text(dirs[0] + "/memory.swap.max", "0");
            write_text(dirs[0] + "/memory.oom.group", "1");
            peak_fd = open((dirs[0] + "/memory.peak").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        }
        memory_set = pids_set = -2;
        if (slot)
            for (int i = 0; i < kGroups; ++i) copy_path(slot->groups[i], dirs[i]);
    }
    void destroy() {
        if (slot)
            for (char* g : slot->groups) g[0] = '\0';
        for (int i = 0; i < kGroups; ++i) {
            if (procs[i] >= 0) close(procs[i]);
            procs[i] = -1;
            if (dirs[i].empty()) continue;
            empty_group(dirs[i]);
            for (int round = 0; round < 100 && rmdir(dirs[i].c_str()) != 0 && errno == EBUSY; ++round) usleep(1000);
            dirs[i].clear();
        }
        if (peak_fd >= 0) close(peak_fd);
        peak_fd = -1;
        kind = Accounting::none;
    }

    // Sets the limits of the next run; false when a group cannot take them (none is used).
    bool limit(int64_t memory_bytes, int64_t processes) {
        if (kind == Accounting::none) return false;
        if (memory_bytes != memory_set) {
            bool ok = false;
            if (kind == Accounting::cgroup_v1) {
                const std::string value = memory_bytes > 0 ? std::to_string(memory_bytes) : "-1";
                // With swap, the limit with swap too (which may never be below the one without).
                static const bool swap = has_swap();
                if (swap) write_text(dirs[0] + "/memory.memsw.limit_in_bytes", "-1");
                ok = write_text(dirs[0] + "/memory.limit_in_bytes", value);
                if (ok && swap) write_text(dirs[0] + "/memory.memsw.limit_in_bytes", value);
            } else {
                ok = write_text(dirs[0] + "/memory.max", memory_bytes > 0 ? std::to_string(memory_bytes) : "max");
            }
            if (!ok) return false;
            memory_set = memory_bytes;
        }
        if (processes != pids_set) {
            if (!write_text(dirs[kind == Accounting::cgroup_v1 ? 1 : 0] + "/pids.max", std::to_string(processes)))
                return false;
            pids_set = processes;
        }
        return true;
    }

    int64_t oom_kills() const {
        return kind == Accounting::cgroup_v1 ? keyed_value(dirs[0] + "/memory.oom_control", "oom_kill")
                                             : keyed_value(dirs[0] + "/memory.events", "oom_kill");
    }
    int64_t cpu_ns() const {
        return kind == Accounting::cgroup_v1 ? number_in(dirs[2] + "/cpuacct.usage")
                                             : keyed_value(dirs[0] + "/cpu.stat", "usage_usec") * 1000;
    }
    // The page cache charged to the group: the files of the programs run in it (charged to
    // the first run that read them) and what the runs wrote.
    int64_t usage() const {
        return number_in(dirs[0] + (kind == Accounting::cgroup_v1 ? "/memory.usage_in_bytes" : "/memory.current"));
    }
    int64_t cache() const {
        return kind == Accounting::cgroup_v1 ? keyed_value(dirs[0] + "/memory.stat", "total_cache")
                                             : keyed_value(dirs[0] + "/memory.stat", "file");
    }

    // Before a run: the counters as they stand, the peak reset to the usage now. Called after
    // the run and end(): its CPU time, its peak, whether it was killed at the memory limit.
    void begin() {
        if (kind == Accounting::cgroup_v1) {
            write_text(dirs[0] + "/memory.max_usage_in_bytes", "0");
        } else if (kind == Accounting::cgroup_v2) {
            peak_resets = peak_fd >= 0 && pwrite(peak_fd, "reset\n", 6, 0) == 6;
        }
        oom_before = oom_kills();
        cpu_before = cpu_ns();
        left_before = std::max<int64_t>(0, usage() - cache());
    }
    double cpu_seconds() const { return static_cast<double>(std::max<int64_t>(0, cpu_ns() - cpu_before)) / 1e9; }
    int64_t peak_kib() const {
        int64_t peak = 0;
        if (kind == Accounting::cgroup_v1) {
            peak = number_in(dirs[0] + "/memory.max_usage_in_bytes");
        } else {
            char text[32] = "";
            const ssize_t n = peak_fd >= 0 ? pread(peak_fd, text, sizeof text - 1, 0) : -1;
            if (n > 0) text[n] = '\0';
            peak = std::strtoll(text, nullptr, 10);
        }
        // Without what earlier runs left (kernel objects such as the entries of the files
        // they removed), and without the page cache as it stands after the run: whether a
        // program's own file was charged to this group by this run or by an earlier one,
        // and what it wrote, is not its memory.
        return std::max<int64_t>(0, peak - left_before - cache()) / 1024;
    }
    bool oom_killed() const { return oom_kills() > oom_before; }

    // After a run: nothing of it is left in the groups (a v2 group whose peak cannot be
    // reset is made again).
    void end() {
        if (kind == Accounting::cgroup_v2) write_text(dirs[0] + "/cgroup.kill", "1");
        for (int i = 0; i < kGroups; ++i)
            if (!dirs[i].empty()) empty_group(dirs[i]);
        if (kind == Accounting::cgroup_v2 && !peak_resets) {
            destroy();
            make();
        }
    }
};

Cgroups& thread_cgroups() {
    thread_local Slot* slot = claim(run_slots);
    thread_local Cgroups groups(slot);
    return groups;
}

// ---- One run ---------------------------------------------------------------------------

int isolated_network = -1;                   // the helper's network namespace for isolated runs

// A network namespace with no network but its own loopback, made once by the helper for
// the isolated runs it starts (they end before the next starts); the helper stays in its own.
bool make_isolated_network() {
    const int own = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (own < 0 || unshare(CLONE_NEWNET) != 0) return false;
    isolated_network = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    const bool back = setns(own, CLONE_NEWNET) == 0;
    close(own);
    return back && isolated_network >= 0;
}

double seconds_of(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

double cpu_seconds_of(clockid_t clock) {
    timespec t{};
    if (clock_gettime(clock, &t) != 0) return 0;
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int64_t resident_kib(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/statm");
    int64_t size = 0, resident = 0;
    in >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// An isolated run's first process (the init of its PID namespace) reports this when the
// program has ended.
struct InitReport {
    int32_t status = 0;                      // the program's wait status
    int32_t setup_step = -1;                 // the mount that failed, if one did
    int32_t setup_errno = 0;
    int64_t cpu_usec = 0;                    // of all the run's processes that were waited for
};

// One step of an isolated run's file system, made in its mount namespace.
struct MountStep {
    enum Kind { dir, file, bind_ro, bind_rw, device, link } kind;
    std::string source, target;
};

// What the child does between fork and exec, prepared beforehand: it only makes system
// calls, so this is safe in a threaded caller too, and after vfork.
struct ChildPlan {
    const char* program = nullptr;
    char** argv = nullptr;
    char** envp = nullptr;                   // none: this process's environment
    const char *work = nullptr, *out = nullptr, *err = nullptr;
    int join[kGroups] = {-1, -1, -1};        // cgroup.procs files to join
    pid_t parent = 0;
    rlim_t output_limit = 0, cpu_limit = 0, process_limit = 0, stack_limit = 0;   // 0: none
    int cpu = -1;                            // pinned to it; -1: not pinned
    // Isolated runs.
    bool isolated = false;
    uid_t user = kNobody;                    // the user it runs as, when root runs it
    int go = -1, report = -1;                // pipes: the start signal in, the report out
    const char* root = nullptr;
    const char* proc = nullptr;              // root + "/proc"
    const std::vector<MountStep>* steps = nullptr;
    int out_fd = -1, err_fd = -1;            // opened by the init, before its root changes
    int network = -1;                        // the network namespace of isolated runs
};

[[noreturn]] void become_program(const ChildPlan& plan) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);        // the run ends with the process that watches it
    if (!plan.isolated && getppid() != plan.parent) _exit(127);
    for (const int fd : plan.join)
        if (fd >= 0 && write(fd, "0", 1) != 1) _exit(127);
    // The program starts with the signals a shell would give it, whatever its caller
    // handles, ignores or blocks.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ, SIGXCPU, SIGCHLD}) sigaction(sig, &standard, nullptr);
    const rlimit fsize{plan.output_limit, plan.output_limit}, core{0, 0};
    setrlimit(RLIMIT_FSIZE, &fsize);
    setrlimit(RLIMIT_CORE, &core);
    if (plan.cpu_limit > 0) {
        const rlimit cpu{plan.cpu_limit, plan.cpu_limit};
        setrlimit(RLIMIT_CPU, &cpu);
    }
    if (plan.process_limit > 0) {
        const rlimit nproc{plan.process_limit, plan.process_limit};
        setrlimit(RLIMIT_NPROC, &nproc);
    }
    if (plan.stack_limit > 0) {
        const rlimit stack{plan.stack_limit, plan.stack_limit};
        setrlimit(RLIMIT_STACK, &stack);
    }
    if (plan.cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(plan.cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(127);
    }
    const int in = open("/dev/null", O_RDONLY);
    const int out = plan.isolated ? plan.out_fd : open(plan.out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = plan.isolated ? plan.err_fd : open(plan.err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(plan.work) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (plan.isolated && geteuid() == 0) {
        // Root no more: "nobody", without capabilities, and no way back (setuid programs).
        if (setgroups(0, nullptr) != 0 || setgid(plan.user) != 0 || setuid(plan.user) != 0) _exit(127);
    }
    if (plan.isolated) prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(plan.program, plan.argv, plan.envp ? plan.envp : environ);
    _exit(127);
}

// The flags of the mount at `path` that a remount must keep (a user namespace may not drop
// them).
unsigned long kept_flags(const char* path) {
    struct statvfs st {};
    if (statvfs(path, &st) != 0) return 0;
    unsigned long flags = 0;
    for (const auto& [from, to] : {std::pair{ST_NODEV, MS_NODEV}, std::pair{ST_NOEXEC, MS_NOEXEC},
                                   std::pair{ST_NOATIME, MS_NOATIME}, std::pair{ST_NODIRATIME, MS_NODIRATIME},
                                   std::pair{ST_RELATIME, MS_RELATIME}})
        if (st.f_flag & from) flags |= to;
    return flags;
}

// The isolated run's file system: a small read-only tmpfs for its root, holding read-only
// binds of the system's folders and the program's, a few devices, its directory (the only
// one writable) and a /proc of its own PID namespace. Returns the step that failed, or -1.
int build_root(const ChildPlan& plan) {
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 0;
    if (mount("tmpfs", plan.root, "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,nr_inodes=1024,mode=755") != 0) return 0;
    const std::vector<MountStep>& steps = *plan.steps;
    for (size_t i = 0; i < steps.size(); ++i) {
        const MountStep& s = steps[i];
        const char* target = s.target.c_str();
        bool ok = true;
        switch (s.kind) {
            case MountStep::dir: ok = mkdir(target, 0755) == 0 || errno == EEXIST; break;
            case MountStep::file: {
                const int fd = open(target, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                ok = fd >= 0 || errno == EEXIST;
                if (fd >= 0) close(fd);
                break;
            }
            case MountStep::link: ok = symlink(s.source.c_str(), target) == 0; break;
            case MountStep::bind_ro:
                ok = mount(s.source.c_str(), target, nullptr, MS_BIND | MS_REC, nullptr) == 0 &&
                     mount(nullptr, target, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY | MS_NOSUID | kept_flags(target),
                           nullptr) == 0;
                break;
            case MountStep::device: ok = mount(s.source.c_str(), target, nullptr, MS_BIND, nullptr) == 0; break;
            case MountStep::bind_rw:
                ok = mount(s.source.c_str(), target, nullptr, MS_BIND, nullptr) == 0 &&
                     mount(nullptr, target, nullptr, MS_BIND | MS_REMOUNT | MS_NOSUID | MS_NODEV | kept_flags(target),
                           nullptr) == 0;
                break;
        }
        if (!ok) return static_cast<int>(i) + 1;
    }
    // /proc first: a user namespace may mount a proc only while another one is in view.
    const int last = static_cast<int>(steps.size()) + 1;
    if (mount("proc", plan.proc, "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) return last;
    if (mount(nullptr, plan.root, nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) return last + 1;
    if (chdir(plan.root) != 0 || syscall(SYS_pivot_root, ".", ".") != 0 || umount2(".", MNT_DETACH) != 0 ||
        chdir("/") != 0)
        return last + 2;
    return -1;
}

// The first process of an isolated run, in namespaces of its own (PID 1 there: the run's
// processes cannot signal it). Waits for the go of the runner, makes the file system,
// starts the program, and when it ends, kills what it left, waits for everything and
// reports how the program ended and the CPU time of all.
[[noreturn]] void run_init(ChildPlan plan) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    char go = 0;
    if (read(plan.go, &go, 1) != 1) _exit(127);   // the runner is gone
    InitReport report;
    if (plan.network >= 0 && setns(plan.network, CLONE_NEWNET) != 0) _exit(127);
    plan.out_fd = open(plan.out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    plan.err_fd = open(plan.err, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    report.setup_step = plan.out_fd < 0 || plan.err_fd < 0 ? 0 : build_root(plan);
    if (report.setup_step >= 0) {
        report.setup_errno = errno;
        [[maybe_unused]] const ssize_t n = write(plan.report, &report, sizeof report);
        _exit(127);
    }
    const pid_t program = fork();
    if (program == 0) become_program(plan);
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(-1, &status, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        if (got == program) {
            report.status = status;
            kill(-1, SIGKILL);                   // every other process of the namespace
        }
    }
    rusage all{};
    getrusage(RUSAGE_CHILDREN, &all);
    report.cpu_usec = all.ru_utime.tv_sec * 1000000 + all.ru_utime.tv_usec + all.ru_stime.tv_sec * 1000000 +
                      all.ru_stime.tv_usec;
    [[maybe_unused]] const ssize_t n = write(plan.report, &report, sizeof report);
    _exit(0);
}

// The helper starts plain runs with vfork: the child borrows the helper's memory until its
// exec, so no page tables are copied. Others fork (a sanitizer runtime in the caller need
// not handle vfork). An isolated run starts with a clone into new PID, mount and IPC
// namespaces (its init then enters the network namespace of isolated runs). Signals stay
// blocked meanwhile, so that no handler of this process runs in the child.
pid_t start_child(const ChildPlan& plan) {
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    pid_t pid = 0;
    if (plan.isolated) {
        // A machine busy making and ending namespaces may refuse one for a moment.
        for (int round = 0; round < 100; ++round) {
            pid = static_cast<pid_t>(syscall(SYS_clone, isolation_flags() | SIGCHLD, nullptr, nullptr, nullptr, nullptr));
            if (pid == 0) run_init(plan);
            if (pid > 0 || (errno != EAGAIN && errno != ENOMEM && errno != ENOSPC)) break;
            usleep(10000);
        }
    } else {
        pid = is_helper ? vfork() : fork();
        if (pid == 0) become_program(plan);
    }
    const int saved = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = saved;
    return pid;
}

enum class End { exited, wall, cpu, memory, output, interrupted };

struct Watch {
    double wall = 0, cpu = 0;
    int64_t polled_memory_kib = 0;           // watched here (no memory group): 0, none
    Cgroups* groups = nullptr;               // CPU time from the groups, when they count it
    const ScratchDir* scratch = nullptr;     // output watched in its directory
    std::string letter;
    int64_t output_limit = 0, file_limit = 0;
};

// The main process of an isolated run (the program, below its init), once it exists.
pid_t program_below(pid_t init) {
    std::ifstream in("/proc/" + std::to_string(init) + "/task/" + std::to_string(init) + "/children");
    pid_t child = 0;
    in >> child;
    return child;
}

// Waits until the run's first process has ended (it stays a zombie, so that its process
// group cannot be reused before it is killed) or a limit is reached. A pidfd lets poll()
// sleep until the exit; the CPU time, the memory and the output are looked at between.
End wait_for_end(pid_t pid, bool isolated, const Watch& w, std::chrono::steady_clock::time_point start) {
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    const bool group_cpu = w.groups && w.groups->kind != Accounting::none;
    clockid_t clock{};
    bool has_clock = false;
    pid_t main = isolated ? 0 : pid;
    End end = End::exited;
    auto last_scan = start;
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
            break;
        if (stop_signal) { end = End::interrupted; break; }
        const auto now = std::chrono::steady_clock::now();
        const double wall = std::chrono::duration<double>(now - start).count();
        if (w.wall > 0 && wall >= w.wall) { end = End::wall; break; }
        double wake = w.wall > 0 ? w.wall - wall : 3600;
        if (!main) main = program_below(pid);
        if (!group_cpu && !has_clock && main && w.cpu > 0) has_clock = clock_getcpuclockid(main, &clock) == 0;
        if (w.cpu > 0 && (group_cpu || has_clock)) {
            const double left = w.cpu - (group_cpu ? w.groups->cpu_seconds() : cpu_seconds_of(clock));
            if (left <= 0) { end = End::cpu; break; }
            wake = std::min(wake, std::clamp(left, 0.001, 0.1));
        }
        if (w.polled_memory_kib > 0 && main) {
            if (resident_kib(main) > w.polled_memory_kib) { end = End::memory; break; }
            wake = std::min(wake, 0.01);
        }
        // What it wrote, every 50 ms: a flood of files is stopped near the cap (the end of
        // the run counts it exactly).
        if (now - last_scan >= std::chrono::milliseconds(50)) {
            last_scan = now;
            const Written written = written_by(*w.scratch, w.letter);
            if (written.bytes >= w.output_limit || written.files > w.file_limit) { end = End::output; break; }
        }
        wake = std::min(wake, 0.05);
        if (pidfd < 0) wake = std::min(wake, 0.001);
        pollfd fds[2] = {{pidfd, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
        poll(fds, 2, static_cast<int>(std::ceil(wake * 1000)));
    }
    if (pidfd >= 0) close(pidfd);
    return end;
}

void reap_orphans() {
    if (waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD) return;   // no child at all
    const std::string list = "/proc/self/task/" + std::to_string(getpid()) + "/children";
    for (int round = 0; round < 1000; ++round) {
        std::ifstream in(list);
        bool any = false;
        for (pid_t child; in >> child;) {
            kill(-child, SIGKILL);
            kill(child, SIGKILL);
            any = true;
        }
        while (waitpid(-1, nullptr, WNOHANG) > 0) {}
        if (!any) return;
        usleep(100);
    }
}

// The directories an isolated run sees, read-only: the system's, the program's own, and
// that of any argument that is the absolute path of a file (the program a shell is given).
std::vector<MountStep> root_steps(const std::string& root, const std::string& program,
                                  const std::vector<std::string>& args, const std::string& work) {
    std::vector<MountStep> steps;
    std::vector<std::string> bound;
    const auto covered = [&](const std::string& dir) {
        for (const std::string& b : bound)
            if (dir == b || (dir.size() > b.size() && dir.compare(0, b.size(), b) == 0 && dir[b.size()] == '/'))
                return true;
        return false;
    };
    // Every folder on the way to `dir`, then the bind itself.
    const auto bind = [&](const std::string& dir, MountStep::Kind kind) {
        if (kind == MountStep::bind_ro && covered(dir)) return;
        size_t at = 0;
        while ((at = dir.find('/', at + 1)) != std::string::npos) steps.push_back({MountStep::dir, "", root + dir.substr(0, at)});
        steps.push_back({MountStep::dir, "", root + dir});
        steps.push_back({kind, dir, root + dir});
        bound.push_back(dir);
    };
    for (const char* top : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        struct stat st {};
        if (lstat(top, &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            std::error_code ec;
            const fs::path to = fs::read_symlink(top, ec);
            if (!ec) steps.push_back({MountStep::link, to.string(), root + top});
        } else if (S_ISDIR(st.st_mode)) {
            bind(top, MountStep::bind_ro);
        }
    }
    steps.push_back({MountStep::dir, "", root + "/etc"});
    if (access("/etc/ld.so.cache", R_OK) == 0) {
        steps.push_back({MountStep::file, "", root + "/etc/ld.so.cache"});
        steps.push_back({MountStep::bind_ro, "/etc/ld.so.cache", root + "/etc/ld.so.cache"});
    }
    steps.push_back({MountStep::dir, "", root + "/dev"});
    for (const char* device : {"/dev/null", "/dev/zero", "/dev/full", "/dev/random", "/dev/urandom"}) {
        steps.push_back({MountStep::file, "", root + device});
        steps.push_back({MountStep::device, device, root + device});
    }
    steps.push_back({MountStep::link, "/proc/self/fd", root + "/dev/fd"});
    steps.push_back({MountStep::dir, "", root + "/proc"});
    std::vector<std::string> folders{fs::path(program).parent_path().string()};
    for (const std::string& a : args) {
        std::error_code ec;
        if (!a.empty() && a[0] == '/' && fs::is_regular_file(a, ec)) folders.push_back(fs::path(a).parent_path().string());
    }
    for (const std::string& f : folders)
        if (!f.empty() && f[0] == '/' && f != "/") bind(fs::path(f).lexically_normal().string(), MountStep::bind_ro);
    bind(work, MountStep::bind_rw);
    return steps;
}

// The small fixed environment of an isolated run; the sanitizers' options are kept, so that
// a sanitized program reports as it is told to.
std::vector<std::string> fixed_environment(const std::string& work) {
    std::vector<std::string> env{"PATH=/usr/bin:/bin", "LANG=C", "HOME=" + work};
    const std::string suffix = "SAN_OPTIONS";
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        const size_t eq = v.find('=');
        if (eq != std::string::npos && eq >= suffix.size() && v.compare(eq - suffix.size(), suffix.size(), suffix) == 0)
            env.push_back(v);
    }
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> p;
    for (std::string& s : strings) p.push_back(s.data());
    p.push_back(nullptr);
    return p;
}

// A run's limits, the defaults filled in.
struct Limits {
    int64_t output = 0, files = 0, processes = 0, memory_mib = 0;
};

Limits limits_of(const RunOptions& o) {
    return {o.output_limit_bytes > 0 ? o.output_limit_bytes : kDefaultOutputLimit,
            o.file_limit > 0 ? o.file_limit : kDefaultFileLimit,
            o.process_limit > 0 ? o.process_limit : kDefaultProcessLimit,
            std::clamp<int64_t>(o.memory_limit_mib, 0, int64_t{1} << 40)};
}

// The user an isolated run runs as, when root runs it: nobody, where a pids group caps its
// processes. Where RLIMIT_NPROC caps them instead, the kernel counts every process of that
// user on the machine (other runs', a service's: with 128 of nobody's anywhere, no program
// could start), so the runs of each thread get a user of their own, unnamed and unprivileged,
// from a range far above the named users.
uid_t run_user(bool grouped) {
    return grouped ? kNobody : kRunUsers + static_cast<uid_t>(syscall(SYS_gettid));
}

// The scratch directory made ready for the run: its input, a folder where the answer file
// must be one, and the root of an isolated run (the work folder then the unprivileged
// user's, when root runs it).
bool prepare(const ScratchDir& scratch, const RunOptions& options, bool isolated, uid_t user) {
    const bool input_ok = !options.input_file.empty() ? copy_into(options.input_file, scratch.in_file)
                          : options.input             ? write_bytes(scratch.in_file, *options.input)
                                                      : true;
    return !scratch.work.empty() && input_ok &&
           (!options.output_is_directory || mkdir(scratch.out_file.c_str(), 0755) == 0) &&
           (!isolated || (mkdir(scratch.root.c_str(), 0755) == 0 &&
                          (geteuid() != 0 || chown(scratch.work.c_str(), user, user) == 0)));
}

// What is watched from here: CPU time, with RLIMIT_CPU a second later as a backstop;
// wall-clock time as given, or else twice the CPU limit and a second; memory where no group
// bounds it; the files written.
Watch watch_of(const RunOptions& options, const Limits& limits, Cgroups* groups, const ScratchDir& scratch,
               const std::string& letter) {
    Watch watch;
    watch.cpu = options.cpu_limit;
    watch.wall = wall_limit(options);
    if (!groups) watch.polled_memory_kib = limits.memory_mib * 1024;
    watch.groups = groups;
    watch.scratch = &scratch;
    watch.letter = letter;
    watch.output_limit = limits.output;
    watch.file_limit = limits.files;
    return watch;
}

// The child's plan and everything it points into, which must stay where it is until the
// child has started.
struct Child {
    ChildPlan plan;
    std::vector<std::string> argv_s, env_s;
    std::vector<char*> argv, envp;
    std::vector<MountStep> steps;
    std::string proc_point;
    int go[2] = {-1, -1}, report[2] = {-1, -1};   // isolated runs: the start signal, the init's report

    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        for (const int fd : {go[0], go[1], report[0], report[1]})
            if (fd >= 0) close(fd);
    }
};

// Fills in the plan of a run; false (with errno) when the pipes of an isolated run cannot be
// made. Each file is bounded by RLIMIT_FSIZE (a write past it ends the program with SIGXFSZ);
// processes by the pids group, else by RLIMIT_NPROC.
bool plan_child(Child& c, const std::string& program, const RunOptions& options, const Limits& limits,
                const ScratchDir& scratch, const Cgroups* groups, bool isolated, uid_t user) {
    ChildPlan& plan = c.plan;
    plan.program = program.c_str();
    plan.work = scratch.work.c_str();
    plan.out = scratch.out.c_str();
    plan.err = scratch.err.c_str();
    c.argv_s = {program};
    c.argv_s.insert(c.argv_s.end(), options.args.begin(), options.args.end());
    c.argv = pointers(c.argv_s);
    plan.argv = c.argv.data();
    c.env_s = fixed_environment(scratch.work);
    c.envp = pointers(c.env_s);
    if (options.isolated) plan.envp = c.envp.data();
    for (int i = 0; i < kGroups; ++i) plan.join[i] = groups ? groups->procs[i] : -1;
    plan.parent = getpid();
    plan.output_limit = static_cast<rlim_t>(limits.output);
    plan.cpu_limit = options.cpu_limit > 0 ? static_cast<rlim_t>(std::ceil(options.cpu_limit)) + 1 : 0;
    plan.process_limit = groups ? 0 : static_cast<rlim_t>(limits.processes);
    plan.user = user;
    plan.cpu = options.cpu >= 0 && options.cpu < CPU_SETSIZE ? options.cpu : -1;
    // The stack may grow as far as the memory limit, as judges have it (without one, 1 GiB).
    plan.stack_limit = static_cast<rlim_t>(limits.memory_mib > 0 ? limits.memory_mib : 1024) << 20;
    if (!isolated) return true;
    c.steps = root_steps(scratch.root, program, options.args, scratch.work);
    c.proc_point = scratch.root + "/proc";
    if (pipe2(c.go, O_CLOEXEC) != 0 || pipe2(c.report, O_CLOEXEC) != 0) return false;
    plan.isolated = true;
    plan.go = c.go[0];
    plan.report = c.report[1];
    plan.root = scratch.root.c_str();
    plan.proc = c.proc_point.c_str();
    plan.steps = &c.steps;
    plan.network = isolated_network;
    return true;
}

// Lets an isolated run go on: in a user namespace of its own it keeps this process's user
// and group (root needs no map); without the map it is never let go, and ends at once.
void release(Child& c, pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    const bool mapped = geteuid() == 0 || (write_text(proc + "/setgroups", "deny") &&
                                           write_text(proc + "/uid_map", std::to_string(geteuid()) + " " +
                                                                             std::to_string(geteuid()) + " 1") &&
                                           write_text(proc + "/gid_map", std::to_string(getegid()) + " " +
                                                                             std::to_string(getegid()) + " 1"));
    const char byte = 1;
    if (mapped) [[maybe_unused]] const ssize_t sent = write(c.go[1], &byte, 1);
    close(c.go[1]);
    c.go[1] = -1;
}

// The CPU time of a run that has ended: from its groups, else from its init's report, else
// from the children's times of this process (the helper's children are only the runs).
double cpu_of(const Cgroups* groups, const InitReport* init, const rusage& usage, const rusage& children_before) {
    if (groups) return groups->cpu_seconds();
    if (init) return static_cast<double>(init->cpu_usec) / 1e6;
    if (!is_helper) return seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds_of(children.ru_utime) + seconds_of(children.ru_stime) - seconds_of(children_before.ru_utime) -
           seconds_of(children_before.ru_stime);
}

// How the run ended, by its status, the watch and what it left in its directory; and its
// answer and streams.
void judge_end(RunResult& r, End end, int status, const RunOptions& options, const Limits& limits,
               const ScratchDir& scratch, const std::string& letter) {
    if (WIFEXITED(status)) {
        r.status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        r.signal = WTERMSIG(status);
    }
    r.timed_out = end == End::wall || end == End::cpu || r.signal == SIGXCPU ||
                  (options.cpu_limit > 0 && r.cpu_seconds >= options.cpu_limit);
    r.memory_exceeded = r.memory_exceeded || end == End::memory;
    const Written written = written_by(scratch, letter);
    r.output_exceeded = r.signal == SIGXFSZ || end == End::output || written.bytes >= limits.output ||
                        written.files > limits.files;
    r.exited = WIFEXITED(status) && end == End::exited;
    if (end == End::interrupted) r.failure = "interrupted";

    std::optional<std::string> answer = read_capped(scratch.out_file, limits.output, nullptr);
    r.has_output = answer.has_value();
    r.output = std::move(answer).value_or("");
    const int64_t kept = options.stream_kept_bytes > 0 ? options.stream_kept_bytes
                         : options.isolated          ? int64_t{kStreamKept}
                                                     : limits.output;
    r.out = read_capped(scratch.out, kept, nullptr).value_or("");
    r.err = read_capped(scratch.err, kept, nullptr).value_or("");
}

// Memory and processes are bounded by the cgroups where they can be had, else memory is
// watched from here and processes capped by RLIMIT_NPROC.
RunResult run_here(const std::string& program, const std::string& letter, const RunOptions& options) {
    RunResult r;
    Cgroups& groups = thread_cgroups();
    const ScratchDir scratch(letter, groups.slot);
    if (scratch.path.empty()) {
        r.failure = "cannot create a scratch directory";
        return r;
    }
    const bool isolated = options.isolated && is_helper && places().isolated;
    const Limits limits = limits_of(options);
    Cgroups* grouped = groups.limit(limits.memory_mib << 20, limits.processes) ? &groups : nullptr;
    const uid_t user = run_user(grouped != nullptr);
    if (!prepare(scratch, options, isolated, user)) {
        r.failure = "cannot prepare the work directory";
        return r;
    }
    const Watch watch = watch_of(options, limits, grouped, scratch, letter);
    Child child;
    if (!plan_child(child, program, options, limits, scratch, grouped, isolated, user)) {
        r.failure = std::string("pipe: ") + std::strerror(errno);
        return r;
    }

    if (grouped) groups.begin();
    rusage children_before{};
    getrusage(RUSAGE_CHILDREN, &children_before);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = start_child(child.plan);
    for (int* fd : {&child.go[0], &child.report[1]})
        if (*fd >= 0) close(std::exchange(*fd, -1));
    if (pid < 0) {
        r.failure = std::string(isolated ? "clone: " : "fork: ") + std::strerror(errno);
        return r;
    }
    if (!isolated) setpgid(pid, pid);
    if (groups.slot) groups.slot->pid = pid;
    if (isolated) release(child, pid);

    const End end = wait_for_end(pid, isolated, watch, start);
    // Kills whatever is left: the namespace with its init, or the process group; then every
    // process of the groups, and in the helper (a subreaper), the children handed to it.
    kill(isolated ? pid : -pid, SIGKILL);
    if (grouped) groups.end();
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    if (is_helper) reap_orphans();
    if (groups.slot) groups.slot->pid = 0;
    r.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    InitReport init;
    const bool reported =
        isolated && read(child.report[0], &init, sizeof init) == static_cast<ssize_t>(sizeof init);
    if (reported && init.setup_step >= 0) {
        r.failure = "cannot isolate the run (step " + std::to_string(init.setup_step) + ": " +
                    std::strerror(init.setup_errno) + ")";
        return r;
    }
    if (isolated) status = reported ? init.status : W_EXITCODE(0, SIGKILL);
    r.cpu_seconds = cpu_of(grouped, reported ? &init : nullptr, usage, children_before);
    if (grouped) {
        r.peak_kib = groups.peak_kib();
        r.memory_exceeded = groups.oom_killed();
    }
    judge_end(r, end, status, options, limits, scratch, letter);
    return r;
}

// ---- Runs through a helper process ----------------------------------------------------
// A small helper, started fresh with exec and single-threaded, forks the runs instead of
// the caller: it can give them namespaces of their own, and its death or a stop costs the
// caller one run at most. The helper reads a batch of requests on its standard input and
// answers each run on its standard output (serve_runs) as soon as it has ended; the caller
// waits for each answer no longer than the run's wall-clock limit and a margin.

}  // namespace

// The wire form of runs and their results: every field by its name; a message that lacks one
// or has one of another type throws json::exception. The bytes (input, output, streams) go as
// MessagePack strings, which carry any bytes.
NLOHMANN_JSON_NAMESPACE_BEGIN
template <>
struct adl_serializer<std::optional<std::string>> {
    static void to_json(json& j, const std::optional<std::string>& v) { j = v ? json(*v) : json(); }
    static void from_json(const json& j, std::optional<std::string>& v) {
        if (j.is_null()) v.reset();
        else v = j.get<std::string>();
    }
};
NLOHMANN_JSON_NAMESPACE_END

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(RunOptions, args, input, input_file, output_is_directory, time_limit, cpu_limit,
                                   memory_limit_mib, output_limit_bytes, file_limit, stream_kept_bytes, process_limit,
                                   isolated, cpu)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(RunRequest, program, letter, options)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(BatchScaling, repeats, here, margin)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(RunResult, exited, status, signal, timed_out, memory_exceeded, output_exceeded,
                                   has_output, output, out, err, cpu_seconds, wall_seconds, peak_kib, failure)

namespace {

namespace wire {

using nlohmann::json;

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// Reads size bytes; false at the end of the input, or when the deadline passes first (then
// *late is set).
bool read_all(int fd, void* p, size_t size, Deadline deadline, bool* late) {
    size_t done = 0;
    while (done < size) {
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                if (late) *late = true;
                return false;
            }
            pollfd fds{fd, POLLIN, 0};
            const int ready = poll(&fds, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
            if (ready < 0 && errno != EINTR) return false;
            if (ready <= 0) continue;
        }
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

// False at the end of the input, past the deadline (*late is then set), or on a frame that
// is not a whole MessagePack document of a sane size.
bool receive(int fd, json& message, Deadline deadline = std::nullopt, bool* late = nullptr) {
    uint64_t size = 0;
    if (!read_all(fd, &size, sizeof size, deadline, late) || size > (uint64_t{1} << 32)) return false;
    std::vector<uint8_t> body(static_cast<size_t>(size));
    if (!read_all(fd, body.data(), body.size(), deadline, late)) return false;
    message = json::from_msgpack(body, true, false);
    return !message.is_discarded();
}

}  // namespace wire

std::string helper_path;                     // set once, before any thread runs

// How long the caller waits for a run's answer: its wall-clock limit and a margin for
// starting, ending and cleaning up (a tenth more, and ten seconds); none without a limit.
wire::Deadline answer_deadline(const RunOptions& o) {
    const double wall = wall_limit(o);
    if (wall <= 0) return std::nullopt;
    return std::chrono::steady_clock::now() +
           std::chrono::milliseconds(static_cast<int64_t>(std::ceil((wall * 1.1 + 10) * 1000)));
}

struct Helper {
    pid_t pid = -1;
    int to = -1, from = -1;
    bool started_once = false;
    Slot* slot = nullptr;
    ~Helper() {
        if (pid < 0) return;
        close(to);                           // end of requests: the helper exits
        close(from);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {}
        if (slot) slot->pid = 0;
    }
    // A helper that died, garbled or stopped answering: killed, and what its runs left removed.
    void discard() {
        close(to);
        close(from);
        end_helper(pid, false);
        if (slot) slot->pid = 0;
        pid = -1;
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
        const pid_t parent = getpid();
        if (!slot) slot = claim(helper_slots);
        if (slot) slot->pid = kStarting;
        pid = fork();
        if (pid == 0) {
            // The helper is told when this thread's process ends, however it ends.
            // It has a process group of its own: a signal to the caller's group reaches the
            // caller, which ends its helpers, and never kills a helper before it cleans up.
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            dup2(request[0], 0);
            dup2(answer[1], 1);
            execv(path.c_str(), argv);
            _exit(127);
        }
        close(request[0]);
        close(answer[1]);
        to = request[1];
        from = answer[0];
        if (slot) slot->pid = pid > 0 ? pid : 0;
        if (pid < 0) {
            close(to);
            close(from);
            return false;
        }
        started_once = true;
        return true;
    }
};

// The runs of a batch through this thread's helper, in one message; the answers one by one.
// None when no helper could ever be started here (the caller then forks the runs itself).
std::optional<std::vector<RunResult>> run_in_helper(const std::vector<RunRequest>& runs) {
    thread_local Helper helper;
    std::vector<RunResult> results;
    while (results.size() < runs.size()) {
        if (terminating) {
            results.emplace_back().failure = "interrupted";
            continue;
        }
        if (helper.pid < 0 && !helper.start()) {
            if (!helper.started_once) return std::nullopt;
            results.emplace_back().failure = "the runner could not be started again";
            continue;
        }
        nlohmann::json request = nlohmann::json::array();
        for (size_t i = results.size(); i < runs.size(); ++i)
            request.push_back(runs[i]);
        bool broken = !wire::send(helper.to, request), late = false;
        while (!broken && results.size() < runs.size()) {
            nlohmann::json answer;
            const RunOptions& o = runs[results.size()].options;
            try {
                if (wire::receive(helper.from, answer, answer_deadline(o), &late)) {
                    results.push_back(answer.get<RunResult>());
                    continue;
                }
            } catch (const nlohmann::json::exception&) {
            }
            broken = true;
        }
        if (!broken) break;
        // The helper died, garbled or stopped answering during this run (a run that was not
        // isolated may have killed or stopped it): that run fails, the next get a new helper.
        helper.discard();
        if (results.size() < runs.size())
            results.emplace_back().failure =
                late ? "the runner stopped answering during the run" : "the runner died during the run";
    }
    return results;
}

// In the helper: a program's path from its current directory, as every run starts elsewhere.
std::string from_here(const std::string& program) {
    std::error_code ec;
    const fs::path full = fs::absolute(program, ec);
    return ec ? program : full.string();
}

// In the helper: waits until a request can be read; false when the helper was told to stop.
bool await_request() {
    for (;;) {
        pollfd fds[2] = {{0, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
        if (stop_signal) return false;
        if (poll(fds, 2, -1) > 0 && fds[0].revents) return !stop_signal;
    }
}

}  // namespace

RunnerMode runner_mode() {
    const Places& p = places();
    RunnerMode m;
    m.accounting = p.accounting == Accounting::cgroup_v1   ? "cgroup v1"
                   : p.accounting == Accounting::cgroup_v2 ? "cgroup v2"
                                                           : "none";
    m.isolated = p.isolated && !helper_path.empty();
    return m;
}

std::string describe_runner(const RunnerMode& mode) {
    std::string text = "runs: ";
    if (mode.accounting == "none")
        text += "no cgroup (memory: the main process only; processes: not bounded for root; CPU time: the "
                "processes waited for; peak: not measured)";
    else
        text += mode.accounting + " (every process counted and held)";
    return text + (mode.isolated ? ", isolated (namespaces)" : ", not isolated");
}

void run_through_helper(const std::string& helper) {
    places();                                // before any thread: it may set the environment
    helper_path = helper;
    std::signal(SIGPIPE, SIG_IGN);           // a helper that died must not end the caller
    handle_signals(on_caller_signal);
}

RunResult run_program_at(const std::string& program, const std::string& letter,
                         const RunOptions& options) {
    return run_programs_at({{program, letter, options}}).front();
}

std::vector<RunResult> run_programs_at(const std::vector<RunRequest>& runs) {
    if (!helper_path.empty())
        if (std::optional<std::vector<RunResult>> results = run_in_helper(runs)) return *results;
    std::vector<RunResult> results;
    for (const RunRequest& run : runs) {
        if (terminating) {                   // its helper was ended by the signal handler
            results.emplace_back().failure = "interrupted";
            continue;
        }
        results.push_back(run_here(run.program, run.letter, run.options));
    }
    return results;
}

namespace {

// How much the limits of a scaled batch's later runs are widened, from its fixed runs' CPU time.
double limit_factor(double fixed, const BatchScaling& scaling) {
    const double slowness = scaling.here > 0 && fixed > 0 ? std::clamp(fixed / scaling.here, 0.1, 10.0) : 1.0;
    return slowness * scaling.margin;
}

// One request's runs, each answered as soon as it ends: a list, or a batch that opens with
// fixed runs ({"scaling": ..., "runs": [...]}). False when the helper is to stop.
bool serve_request(const nlohmann::json& request) {
    const bool scaled = request.is_object();
    const BatchScaling scaling = scaled ? request.at("scaling").get<BatchScaling>() : BatchScaling{};
    const nlohmann::json& runs = scaled ? request.at("runs") : request;
    std::vector<RunResult> fixed;            // the results of the fixed runs
    double factor = 1;
    size_t k = 0;
    for (const nlohmann::json& run : runs.get_ref<const nlohmann::json::array_t&>()) {
        RunRequest asked = run.get<RunRequest>();
        if (k >= scaling.repeats) {
            asked.options.cpu_limit *= factor;
            asked.options.time_limit *= factor;
        }
        const RunResult r = run_here(from_here(asked.program), asked.letter, asked.options);
        if (k < scaling.repeats) fixed.push_back(r);
        if (++k == scaling.repeats) factor = limit_factor(fixed_runs_cpu(fixed, scaling.repeats), scaling);
        if (stop_signal || !wire::send(1, r)) return false;
    }
    return !stop_signal;
}

}  // namespace

int serve_runs() {
    // An interrupt, a termination or the end of the caller (PR_SET_PDEATHSIG) ends the run
    // in progress and everything it started; as a subreaper the helper inherits the
    // descendants of a run that outlive their parents, and kills them after each run.
    is_helper = true;
    if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    handle_signals(on_helper_signal);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    if (places().isolated && geteuid() == 0 && !make_isolated_network()) return 1;
    try {
        for (nlohmann::json request; await_request() && wire::receive(0, request);)
            if (!serve_request(request)) break;
    } catch (const nlohmann::json::exception&) {
        return 1;                            // a request that is no request: the caller is broken
    }
    return stop_signal ? 128 + stop_signal : 0;
}

double wall_limit(const RunOptions& o) {
    return o.time_limit > 0 ? o.time_limit : o.cpu_limit > 0 ? 2 * o.cpu_limit + 1 : 0;
}

double fixed_runs_cpu(const std::vector<RunResult>& results, size_t repeats) {
    double sum = 0;
    for (size_t i = 1; i < repeats && i < results.size(); ++i) sum += results[i].cpu_seconds;
    return sum;
}

bool write_batch(const std::string& path, const std::vector<RunRequest>& runs, const BatchScaling& scaling) {
    nlohmann::json list = nlohmann::json::array();
    for (const RunRequest& run : runs) list.push_back(run);
    const nlohmann::json request =
        scaling.repeats > 0 ? nlohmann::json{{"scaling", scaling}, {"runs", std::move(list)}} : std::move(list);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool sent = wire::send(fd, request);
    return close(fd) == 0 && sent;
}

std::optional<std::vector<RunResult>> read_results(const std::string& path, size_t count) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    // One answer a run, as serve_runs writes them.
    std::optional<std::vector<RunResult>> results;
    try {
        results.emplace();
        for (nlohmann::json answer; results->size() < count && wire::receive(fd, answer);)
            results->push_back(answer.get<RunResult>());
        if (results->size() != count) results.reset();
    } catch (const nlohmann::json::exception&) {
        results.reset();
    }
    close(fd);
    return results;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string describe_end(const RunResult& r) {
    if (!r.failure.empty()) return "not run: " + r.failure;
    if (r.memory_exceeded) return "memory limit";
    if (r.output_exceeded) return "output limit";
    if (r.timed_out) return "time limit";
    if (r.exited) return "exit " + std::to_string(r.status);
    return "signal " + std::to_string(r.signal);
}
