// Free-running microsecond clock.
#pragma once
#include <cstdint>

namespace pc {
using uclock_t = uint32_t;
// Microseconds since the first call (0 then), wrapping modulo 2^32. Virtual in the headless host.
uclock_t usec_now();
// 64-bit microseconds since the first call, for hosts and waits that must not wrap.
uint64_t usec_now64();
}  // namespace pc
