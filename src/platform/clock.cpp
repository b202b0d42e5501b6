// Microsecond clock, time of day, and the calendar time the program shows.
#include "platform/clock.h"

#include <chrono>
#include <ctime>

#include "platform/internal.h"
#include "platform/keyboard.h"

namespace pc {
namespace {
bool virtual_clock = false;
uint64_t virtual_now = 0;
bool real_started = false;
std::chrono::steady_clock::time_point real_origin;

// Headless runs see this calendar time at virtual time 0, so their files are reproducible.
constexpr int kHeadlessYear = 2000;
} // namespace

namespace detail {
void clock_reset(bool virtual_time) {
    virtual_clock = virtual_time;
    virtual_now = 0;
    real_started = false;
}
bool clock_is_virtual() {
    return virtual_clock;
}
void clock_advance(uint64_t usec) {
    virtual_now += usec;
}
} // namespace detail

uint64_t usec_now64() {
    if (virtual_clock) return virtual_now;
    auto now = std::chrono::steady_clock::now();
    if (!real_started) {
        real_started = true;
        real_origin = now;
        return 0;
    }
    return uint64_t(
        std::chrono::duration_cast<std::chrono::microseconds>(now - real_origin).count());
}

uclock_t usec_now() {
    return uclock_t(usec_now64());
}

std::tm local_time_now() {
    std::tm tm{};
    if (virtual_clock) {
        std::tm base{};
        base.tm_year = kHeadlessYear - 1900;
        base.tm_mday = 1;
        std::time_t t = timegm(&base) + std::time_t(virtual_now / 1000000);
        gmtime_r(&t, &tm); // no time zone: the same on every machine
        return tm;
    }
    std::time_t t = std::time(nullptr);
    localtime_r(&t, &tm);
    return tm;
}

uint32_t ms_since_midnight() {
    if (virtual_clock) return uint32_t(virtual_now / 1000 % 86400000ull);
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    return uint32_t((tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000 + ms);
}

uint32_t kb_ticks() {
    // 1573040 ticks make the BIOS day; 18.2065 per second is 1573040 / 86400.
    return uint32_t(uint64_t(ms_since_midnight()) * 1573040ull / 86400000ull);
}

} // namespace pc
