#include "host.hpp"

#include <algorithm>
#include <cstdlib>
#include <sched.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

int32_t usable_cpus() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) return std::max(1, CPU_COUNT(&cpus));
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

size_t output_width() {
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(columns, &end, 10);
        if (*columns >= '0' && *columns <= '9' && *end == '\0' && n > 0 && n < 100000) return static_cast<size_t>(n);
    }
    winsize size{};
    if (isatty(1) && ioctl(1, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 100;
}
