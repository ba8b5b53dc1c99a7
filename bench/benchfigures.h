#pragma once

// Figures shared by the window benchmarks.

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

// The calling thread's processor time in milliseconds: on a shared machine the wall time also
// holds the time the thread waited for a processor.
inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The nearest-rank percentile p (0..1) of the values; 0 for none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto rank = std::size_t(std::ceil(p * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}
