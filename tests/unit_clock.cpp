// The uptime clock and its scripted readings.

#include "clock.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

TEST(Clock, ScriptedReadingsComeFirstThenTheRealCounter)
{
    SetNextUptimeReadingsForTest({7, 9});
    EXPECT_EQ(GetUptimeMillis(), 7u);
    EXPECT_EQ(GetUptimeMillis(), 9u);
    const std::uint32_t first = GetUptimeMillis();
    const std::uint32_t second = GetUptimeMillis();
    // Two real readings taken back to back; their unsigned difference stays small even if the
    // counter wraps between them.
    EXPECT_LE(static_cast<std::uint32_t>(second - first), 1000u);
}

} // namespace
