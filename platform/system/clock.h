#pragma once

// The system's millisecond uptime counter, as the program's routines time
// themselves with it: 32 bits wide, so it wraps after about 49.7 days.

#include <cstdint>
#include <vector>

// Milliseconds since the system started, cut to 32 bits.
std::uint32_t GetUptimeMillis();

// Test seam: the next calls return these readings in turn; after the last
// one the real counter is read again.
void SetNextUptimeReadingsForTest(std::vector<std::uint32_t> readings);
