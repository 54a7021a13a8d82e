/*
 * Refills token buckets lazily: no timer runs, and a bucket's level is worked out from the time
 * since its last update whenever it is needed. One mutex guards the table and the sweep counter;
 * the private helpers take no lock and expect it to be held.
 */
#include "server/rate_limiter.h"

#include <algorithm>

namespace skyrend::server {

namespace {
constexpr std::size_t SWEEP_EVERY = 4096;
}

// At 2 tokens per second, a bucket left at 0.5 holds 4.5 two seconds later; a `now` before
// `updated` adds nothing.
double RateLimiter::_tokens_at(const Bucket& bucket, Clock::time_point now) const {
    const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
    return std::min(limit_.burst, bucket.tokens + std::max(0.0, elapsed) * limit_.rate_per_second);
}

bool RateLimiter::try_take(std::string_view key, Clock::time_point now) {
    if (limit_.rate_per_second <= 0.0) return true;
    std::lock_guard lock(mutex_);
    if (++takes_since_sweep_ >= SWEEP_EVERY) _forget_full_buckets(now);
    auto it = buckets_.find(std::string(key));
    if (it == buckets_.end()) it = buckets_.emplace(std::string(key), Bucket{limit_.burst, now}).first;
    Bucket& bucket = it->second;
    bucket.tokens = _tokens_at(bucket, now);
    bucket.updated = now;
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
}

double RateLimiter::seconds_until_token(std::string_view key, Clock::time_point now) const {
    if (limit_.rate_per_second <= 0.0) return 0.0;
    std::lock_guard lock(mutex_);
    const auto it = buckets_.find(std::string(key));
    if (it == buckets_.end()) return 0.0;
    const double tokens = _tokens_at(it->second, now);
    return tokens >= 1.0 ? 0.0 : (1.0 - tokens) / limit_.rate_per_second;
}

std::size_t RateLimiter::bucket_count() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

// A full bucket holds what a new key would start with, so erasing it loses nothing.
void RateLimiter::_forget_full_buckets(Clock::time_point now) {
    takes_since_sweep_ = 0;
    std::erase_if(buckets_, [&](const auto& entry) { return _tokens_at(entry.second, now) >= limit_.burst; });
}

}  // namespace skyrend::server
