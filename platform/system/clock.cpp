/*
 * Returns readings queued by a test one per call, oldest first; once they run out it reads the
 * kernel's boot-time clock, falling back to the monotonic one.
 */
#include "clock.h"

#include <deque>
#include <time.h>

namespace {

std::deque<std::uint32_t> &scriptedReadings()
{
    static std::deque<std::uint32_t> readings;
    return readings;
}

} // namespace

std::uint32_t GetUptimeMillis()
{
    auto &scripted = scriptedReadings();
    if (!scripted.empty()) {
        const std::uint32_t reading = scripted.front();
        scripted.pop_front();
        return reading;
    }
    // Boot time counts the time the machine was suspended, as an uptime should.
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        clock_gettime(CLOCK_MONOTONIC, &now);
    const auto millis = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                        static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    // Keeps only the low 32 bits, so a reading of 4294967296 ms comes back as 0.
    return static_cast<std::uint32_t>(millis);
}

void SetNextUptimeReadingsForTest(std::vector<std::uint32_t> readings)
{
    // Replaces any readings still queued rather than appending to them.
    scriptedReadings().assign(readings.begin(), readings.end());
}
