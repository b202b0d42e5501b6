#include "display/numtext.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

void fixed3text(double v, char* out) {
    // With a 64-bit long double mantissa, v * 1000 is exact for every double (53 + 10 bits),
    // and rounding it to the nearest integer, halves to even, is what printf does with the
    // exact value. Non-finite and very large values, or another long double, take printf.
    if (LDBL_MANT_DIG < 64 || !std::isfinite(v) || std::fabs(v) >= 1e12) {
        std::snprintf(out, 80, "%7.3f", v);
        return;
    }
    const long long q = std::llrint(static_cast<long double>(v) * 1000.0L);
    unsigned long long a =
        q < 0 ? 0ull - static_cast<unsigned long long>(q) : static_cast<unsigned long long>(q);
    char text[32];
    char* end = text + sizeof text;
    char* p = end;
    for (int i = 0; i < 3; ++i, a /= 10)
        *--p = static_cast<char>('0' + a % 10);
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + a % 10);
        a /= 10;
    } while (a);
    if (std::signbit(v)) *--p = '-'; // "-0.000" for a negative value that rounds to 0, as printf
    const std::size_t n = static_cast<std::size_t>(end - p);
    const std::size_t pad = n < 7 ? 7 - n : 0;
    std::memset(out, ' ', pad);
    std::memcpy(out + pad, p, n);
    out[pad + n] = '\0';
}

void fixed3text7(double v, char* out) {
    fixed3text(v, out);
    for (int decimals = 2; std::strlen(out) > 7 && decimals >= 0; --decimals)
        std::snprintf(out, 80, "%7.*f", decimals, v);
    if (std::strlen(out) > 7) std::snprintf(out, 80, "*******");
}
