// Free-running microsecond clock.
#pragma once
#include <cstdint>
#include <ctime>

namespace pc {
using uclock_t = uint32_t;
// Microseconds since the first call (0 then), wrapping modulo 2^32. Virtual in the headless host.
uclock_t usec_now();
// 64-bit microseconds since the first call, for hosts and waits that must not wrap.
uint64_t usec_now64();
// Local calendar time. Headless: 1 January 2000, 00:00:00 plus the virtual clock.
std::tm local_time_now();
// Milliseconds since local midnight (headless: from the virtual clock), for event times.
uint32_t ms_since_midnight();
} // namespace pc
