#pragma once

#include <cstdint>
#include <random>
#include <vector>

// Random numbers that depend on the seed only. The engine's sequence is fixed by the standard,
// but the library's distributions are not, so every distribution is written out here.
class SeededRandom
{
public:
    explicit SeededRandom(std::uint32_t seed) : mEngine(seed) {}

    std::uint32_t bits() { return std::uint32_t(mEngine()); }

    // Uniform in [low, high], both included: rejection sampling keeps it unbiased.
    int uniform(int low, int high)
    {
        if (high <= low)
            return low;
        const std::uint64_t range = std::uint64_t(std::int64_t(high) - low) + 1;
        const std::uint64_t limit = (std::uint64_t(1) << 32) - ((std::uint64_t(1) << 32) % range);
        std::uint64_t value;
        do {
            value = bits();
        } while (value >= limit);
        return int(std::int64_t(low) + std::int64_t(value % range));
    }

    // Uniform in [0, 1) with 53 random bits.
    double unit()
    {
        const std::uint64_t high = bits() >> 5; // 27 bits
        const std::uint64_t low = bits() >> 6;  // 26 bits
        return double((high << 26) | low) / 9007199254740992.0;
    }

    bool chance(double probability) { return unit() < probability; }

    // A whole number whose mean is mean: its floor, or one more with the fraction's chance.
    int around(double mean)
    {
        const int whole = int(mean);
        return whole + (chance(mean - whole) ? 1 : 0);
    }

    template <typename T> const T &pick(const std::vector<T> &items)
    {
        return items[std::size_t(uniform(0, int(items.size()) - 1))];
    }

private:
    std::mt19937 mEngine;
};
