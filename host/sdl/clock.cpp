/*
 * Derives the retrace count from the steady time elapsed since start_, the moment of retrace 0. A
 * caller sleeps with sleep_to_next() and then has count() report the retraces that came due to the
 * host. Seeks and pauses move start_ rather than the count's arithmetic, so no rounding error
 * builds up.
 */
#include "host/sdl/clock.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <thread>

#include "core/timing.h"
#include "host/backend.h"

namespace {

// The retrace period in nanoseconds as a reduced fraction (14,368,000,000 / 1,007).
constexpr uint64_t PERIOD_NS_GCD = std::gcd(RETRACE_RATE_DENOMINATOR * 1000000000ull, RETRACE_RATE_NUMERATOR);
// Reduced terms keep the 64-bit products below small: nanoseconds times 1,007 fit for about 212
// days.
constexpr uint64_t PERIOD_NS_NUMERATOR = RETRACE_RATE_DENOMINATOR * 1000000000ull / PERIOD_NS_GCD;
constexpr uint64_t PERIOD_NS_DENOMINATOR = RETRACE_RATE_NUMERATOR / PERIOD_NS_GCD;

constexpr size_t PACING_ENTRIES = size_t{1} << 20;  // four hours of retraces

int64_t nanoseconds(SdlClock::Clock::duration d) {
    return static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
}

}  // namespace

SdlClock::SdlClock() {
    const char* log = SDL_getenv("SELVA_LUMEN_PACING_LOG");
    if (!log) log = SDL_getenv("DEMO_PACING_LOG");  // its former name
    if (log && *log) {
        pacing_file_ = log;
        pacing_.reserve(PACING_ENTRIES);  // the entries are never reallocated while the show runs
    }
    start_ = Clock::now();
}

uint64_t SdlClock::retraces_in(Clock::duration elapsed) {
    const int64_t ns = nanoseconds(elapsed);
    if (ns <= 0) return 0;
    return static_cast<uint64_t>(ns) * PERIOD_NS_DENOMINATOR / PERIOD_NS_NUMERATOR;
}

// Retrace 1 falls at 14,268,123.1 ns and gives 14,268,124; one nanosecond less would still count
// as 0, and a sleeper would wake too early.
SdlClock::Clock::duration SdlClock::retrace_time(uint64_t k) {
    // Rounded up, so that retraces_in(retrace_time(k)) == k.
    const uint64_t ns = (k * PERIOD_NS_NUMERATOR + PERIOD_NS_DENOMINATOR - 1) / PERIOD_NS_DENOMINATOR;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns));
}

void SdlClock::sleep_to_next(Clock::time_point limit) const {
    const uint64_t passed = retraces_in(Clock::now() - start_);
    // With 3 counted and 5 passed this sleeps to retrace 6; the next count() then reports 4, 5 and
    // 6.
    std::this_thread::sleep_until(std::min(limit, start_ + retrace_time(std::max(passed, retraces_) + 1)));
}

void SdlClock::count(BackendHost& host) {
    const Clock::duration elapsed = Clock::now() - start_;
    const uint64_t now = retraces_in(elapsed);
    // The time is read once, so retraces that pass during host.retrace() wait for the next call.
    // Each is counted before the host hears of it.
    while (retraces_ < now) {
        ++retraces_;
        if (!pacing_file_.empty() && pacing_.size() < pacing_.capacity())
            pacing_.push_back({nanoseconds(retrace_time(retraces_)), nanoseconds(elapsed)});
        host.retrace();
    }
}

// Puts start_ far enough back that `retrace` has just passed and nothing is due at once. During a
// pause, held_since_ moves too, or release() would also add the time held before the restart.
void SdlClock::restart_at(uint64_t retrace) {
    const Clock::time_point now = Clock::now();
    start_ = now - retrace_time(retrace);
    retraces_ = retrace;
    if (held_) held_since_ = now;
}

void SdlClock::hold() {
    // A second hold() must not move held_since_, or release() would miss part of the pause.
    if (held_) return;
    held_ = true;
    held_since_ = Clock::now();
}

void SdlClock::release() {
    if (!held_) return;
    held_ = false;
    // No catch-up: the time held is not the show's.
    start_ += Clock::now() - held_since_;
}

void SdlClock::write_pacing_log(const std::string& presenter) const {
    if (pacing_file_.empty()) return;
    std::FILE* f = std::fopen(pacing_file_.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "# presenter %s\n# retrace due_ns seen_ns\n", presenter.c_str());
    for (size_t k = 0; k < pacing_.size(); ++k)
        std::fprintf(f, "%zu %lld %lld\n", k + 1, static_cast<long long>(pacing_[k].due_ns),
                     static_cast<long long>(pacing_[k].seen_ns));
    std::fclose(f);
}
