#pragma once

#include <cstdint>

// SplitMix64: the same sequence from the same seed on every compiler and standard library, which
// the <random> distributions do not promise.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // 0 .. n-1: the upper half of the 128-bit product next() * n
    std::uint64_t below(std::uint64_t n) { return mulHigh(next(), n); }
    // lo .. hi, both included
    long long between(long long lo, long long hi) {
        return lo + static_cast<long long>(below(static_cast<std::uint64_t>(hi - lo + 1)));
    }
    // true with probability percent / 100
    bool chance(double percent) { return unit() * 100.0 < percent; }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) {
        return items[below(N)];
    }

private:
    // In 32-bit halves: standard C++ has no 128-bit integer.
    static std::uint64_t mulHigh(std::uint64_t a, std::uint64_t b) {
        const std::uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
        const std::uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
        const std::uint64_t lowLow = aLow * bLow, highLow = aHigh * bLow;
        const std::uint64_t lowHigh = aLow * bHigh, highHigh = aHigh * bHigh;
        const std::uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFFu) + lowHigh;
        return highHigh + (highLow >> 32) + (middle >> 32);
    }

    std::uint64_t m_state;
};
