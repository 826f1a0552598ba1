// The one worker pool of `pset run` and `pset stress`: a fixed set of threads that lives as
// long as the pool, so that each keeps its run helper (tools/testkit/runner.hpp) from one
// batch of work to the next.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class Pool {
public:
    explicit Pool(int32_t threads);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    // Calls work(0), work(1), ... (up to count of them) on the threads and returns the
    // smallest i for which work(i) returned true. Once such an i is known no work above it
    // starts, while work below it still runs, so the answer does not depend on how the
    // threads are timed. tick() runs on the calling thread a few times a second; when
    // halt() says so, no further work starts.
    std::optional<size_t> first(size_t count, const std::function<bool(size_t)>& work,
                                const std::function<bool()>& halt = {}, const std::function<void()>& tick = {});

    // Calls work(0) .. work(count - 1), reporting progress(done, count) from the calling
    // thread now and then and once at the end.
    void each(size_t count, const std::function<void(size_t)>& work,
              const std::function<void(size_t, size_t)>& progress = {});

private:
    bool more() const;
    bool finished() const;
    void serve();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<bool(size_t)>* work_ = nullptr;
    size_t count_ = 0, next_ = 0, best_ = SIZE_MAX, running_ = 0;
    bool halted_ = false, quit_ = false;
};
