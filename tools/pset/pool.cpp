/*
 * Worker threads sleep until first() publishes a batch in the shared fields, then claim indexes in
 * rising order under mutex_. Since there is one set of those fields, calls to first() or each()
 * must not overlap.
 */
#include "pool.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>

Pool::Pool(int32_t threads) {
    // At least one thread is started even for 0 or less, as otherwise a non-empty batch would
    // never finish.
    for (int32_t t = 0; t < std::max(threads, 1); ++t) threads_.emplace_back([this] { serve(); });
}

Pool::~Pool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

std::optional<size_t> Pool::first(size_t count, const std::function<bool(size_t)>& work,
                                  const std::function<bool()>& halt, const std::function<void()>& tick) {
    std::unique_lock<std::mutex> lock(mutex_);
    work_ = &work;
    count_ = count;
    next_ = 0;
    best_ = SIZE_MAX;
    halted_ = false;
    wake_.notify_all();
    while (!finished()) {
        done_.wait_for(lock, std::chrono::milliseconds(100));
        if (finished()) break;
        // The lock is released so that workers can claim and report work while the callbacks run.
        lock.unlock();
        if (tick) tick();
        const bool stop = halt && halt();
        lock.lock();
        if (stop) halted_ = true;
    }
    work_ = nullptr;
    if (best_ == SIZE_MAX) return std::nullopt;
    return best_;
}

void Pool::each(size_t count, const std::function<void(size_t)>& work,
                const std::function<void(size_t, size_t)>& progress) {
    std::atomic<size_t> done{0};
    first(
        count,
        [&](size_t i) {
            work(i);
            ++done;
            return false;
        },
        {}, [&] {
            if (progress) progress(done.load(), count);
        });
    if (progress) progress(count, count);
}

// With a hit at 4 and next_ at 7, nothing new starts: 0 to 3 are already claimed, and those still
// running may lower best_.
bool Pool::more() const { return work_ && !halted_ && next_ < count_ && next_ < best_; }

bool Pool::finished() const { return running_ == 0 && !more(); }

void Pool::serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || more(); });
        if (quit_) return;
        const size_t i = next_++;
        const std::function<bool(size_t)>& work = *work_;
        // Counted before unlocking, so first() cannot return while this thread still uses the
        // caller's work.
        ++running_;
        lock.unlock();
        const bool hit = work(i);
        lock.lock();
        --running_;
        if (hit && i < best_) best_ = i;
        if (finished()) done_.notify_all();
    }
}
