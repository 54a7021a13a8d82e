#pragma once
// Token buckets keyed by a text (a client id, an address): each key may spend `burst` requests
// at once and earns `rate` more per second. Kept in memory per server process; a bucket that
// has filled up again is forgotten, so the table stays as small as the set of busy clients.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace skyrend::server {

struct RateLimit {
    double rate_per_second = 2.0;  ///< tokens earned per second; 0 or less: no limit
    double burst = 30.0;           ///< most tokens a bucket holds
};

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(RateLimit limit) : limit_(limit) {}

    /// Takes one token from `key`'s bucket; false (and nothing taken) when it is empty.
    bool try_take(std::string_view key, Clock::time_point now = Clock::now());
    /// Seconds until `key` has a token again (0 when it has one).
    double seconds_until_token(std::string_view key, Clock::time_point now = Clock::now()) const;
    /// Buckets currently remembered.
    std::size_t bucket_count() const;

private:
    struct Bucket {
        double tokens = 0.0;
        Clock::time_point updated;
    };
    double _tokens_at(const Bucket& bucket, Clock::time_point now) const;
    void _forget_full_buckets(Clock::time_point now);

    RateLimit limit_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    std::size_t takes_since_sweep_ = 0;
};

}  // namespace skyrend::server
