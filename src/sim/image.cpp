/*
 * Converts the plant record and one valve record to and from a packed byte image, low byte first,
 * independent of padding and byte order in memory. Field tables give the order of the image; the
 * layout built from them on first use pairs each field's image offset with its place in memory.
 * Encoding and decoding walk that same list, so they agree on every offset. Decoding starts from
 * an encoding of the current records, overlays the input, writes the fields back and then repairs
 * unusable values.
 */
#include "sim/image.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

// Where a field lives in memory: which record, and its offset within it.
enum class rec : std::uint8_t { plant, loop0, loop1, loop2, user };

// One row of a field table. No image offset is stored here: it is the sum of the sizes of the rows
// before it, so adding, removing or moving a row shifts everything that follows in the image.
struct fdesc {
    const char* name;
    imagetype type;
    std::uint16_t count;
    std::size_t memoff;
};

// The type is not checked against the member: an I16 row for a double would compile and copy only
// 2 of its 8 bytes.
#define F64(S, m)                                                                                  \
    fdesc {                                                                                        \
#m, imagetype::f64, 1, offsetof(S, m)                                                      \
    }
#define I16(S, m)                                                                                  \
    fdesc {                                                                                        \
#m, imagetype::i16, 1, offsetof(S, m)                                                      \
    }

// The plant's own fields; the three loops follow tanknowvol.
constexpr fdesc plantfields[] = {
    F64(plantdef, tloop),      F64(plantdef, timefac), I16(plantdef, zoom),
    I16(plantdef, pump1),      I16(plantdef, pump2),   F64(plantdef, tankmaxvol),
    F64(plantdef, tanknowvol),
};

// Repeated three times in the image, once per loop. The array cv is written out by hand because
// the macros describe single values only.
constexpr fdesc loopfields[] = {
    F64(loopdef, sp),
    F64(loopdef, pv),
    F64(loopdef, po),
    F64(loopdef, sphi),
    F64(loopdef, splo),
    F64(loopdef, pvhi),
    F64(loopdef, pvlo),
    F64(loopdef, pohi),
    F64(loopdef, polo),
    F64(loopdef, p),
    F64(loopdef, i),
    F64(loopdef, d),
    F64(loopdef, dband),
    F64(loopdef, dout),
    F64(loopdef, pdlast),
    F64(loopdef, pvlast),
    F64(loopdef, procgain),
    F64(loopdef, proctc),
    F64(loopdef, procdb),
    F64(loopdef, lastpo),
    F64(loopdef, lastsp),
    F64(loopdef, actgain),
    F64(loopdef, backlash),
    F64(loopdef, stiction),
    F64(loopdef, wnoise),
    F64(loopdef, amplitude),
    F64(loopdef, period),
    I16(loopdef, swave),
    I16(loopdef, podir),
    I16(loopdef, status),
    I16(loopdef, mode),
    I16(loopdef, valve),
    I16(loopdef, id),
    I16(loopdef, loalm),
    I16(loopdef, hialm),
    I16(loopdef, loophi),
    I16(loopdef, looplo),
    I16(loopdef, opnormal),
    fdesc{"cv", imagetype::f64, 102, offsetof(loopdef, cv)},
    F64(loopdef, spscale),
    F64(loopdef, pvscale),
    F64(loopdef, poscale),
    I16(loopdef, plotx),
    I16(loopdef, gbuffndx),
};

constexpr fdesc vlvfields[] = {
    F64(vlvdef, p5),  F64(vlvdef, p10), F64(vlvdef, p20), F64(vlvdef, p30), F64(vlvdef, p40),
    F64(vlvdef, p50), F64(vlvdef, p60), F64(vlvdef, p70), F64(vlvdef, p80), F64(vlvdef, p90),
};

#undef F64
#undef I16

// Size in the image, not in memory: cv takes 8 * 102 = 816 bytes.
constexpr std::size_t bytesof(const fdesc& f) {
    return (f.type == imagetype::f64 ? 8u : 2u) * f.count;
}

template <std::size_t N> constexpr std::size_t bytesof(const fdesc (&t)[N]) {
    std::size_t n = 0;
    for (const fdesc& f : t)
        n += bytesof(f);
    return n;
}

// Catches a table edit that would change the image size. A loop has 132 doubles and 13 integers,
// 1082 bytes; the plant's own fields take 38, so with three loops 3284; the valve takes 80. Two
// swapped rows of equal size would still pass.
static_assert(bytesof(loopfields) == loopimagesize);
static_assert(bytesof(plantfields) + 3 * loopimagesize == plantimagesize);
static_assert(bytesof(vlvfields) == vlvimagesize);

constexpr std::size_t nfields =
    std::size(plantfields) + 3 * std::size(loopfields) + std::size(vlvfields);

struct flatfield {
    imagefield pub;
    rec where;
    std::size_t memoff;
};

// The public name pointers lead into this object's own strings, so a copy would still point into
// the original.
struct layout {
    std::array<std::string, nfields> names;
    std::array<flatfield, nfields> fields;
    std::array<imagefield, nfields> pub;

    layout() {
        // Offsets simply run on: the plant's own fields end at 38, so loop[0].sp is at 38,
        // loop[1].sp at 1120, loop[2].sp at 2202 and the valve's p5 at 3284.
        std::size_t n = 0;
        std::size_t off = 0;
        auto add = [&](const fdesc& f, rec where, const std::string& name) {
            names[n] = name;
            fields[n] = {
                {nullptr, static_cast<std::uint16_t>(off), f.type, f.count}, where, f.memoff};
            off += bytesof(f);
            ++n;
        };
        for (const fdesc& f : plantfields)
            add(f, rec::plant, f.name);
        // Relies on loop0, loop1 and loop2 being consecutive in rec.
        for (int l = 0; l < 3; ++l)
            for (const fdesc& f : loopfields)
                add(f, static_cast<rec>(static_cast<int>(rec::loop0) + l),
                    "loop[" + std::to_string(l) + "]." + f.name);
        // The label stays vlv[4] whichever valve record a caller passes as user.
        for (const fdesc& f : vlvfields)
            add(f, rec::user, std::string("vlv[4].") + f.name);
        for (std::size_t k = 0; k < nfields; ++k) {
            fields[k].pub.name = names[k].c_str();
            pub[k] = fields[k].pub;
        }
    }
};

// Built on the first call and kept at one address until the program ends, which keeps the spans
// and names handed out valid.
const layout& thelayout() {
    static const layout l;
    return l;
}

// The bytes are const when the plant is, so encoding can read const records through the same
// function that decoding and mending write through.
template <class Plant, class Vlv> auto* recordof(Plant& p, Vlv& user, rec where) {
    using byte = std::conditional_t<std::is_const_v<Plant>, const unsigned char, unsigned char>;
    switch (where) {
    case rec::plant:
        return reinterpret_cast<byte*>(&p);
    case rec::loop0:
        return reinterpret_cast<byte*>(&p.loop[0]);
    case rec::loop1:
        return reinterpret_cast<byte*>(&p.loop[1]);
    case rec::loop2:
        return reinterpret_cast<byte*>(&p.loop[2]);
    case rec::user:
        break;
    }
    return reinterpret_cast<byte*>(&user);
}

// Shifts make the order independent of the host: 0x1234 is stored as 34 12.
void put16(std::uint8_t* out, std::uint16_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
}

void put64(std::uint8_t* out, std::uint64_t v) {
    for (int b = 0; b < 8; ++b)
        out[b] = static_cast<std::uint8_t>(v >> (8 * b));
}

std::uint16_t get16(const std::uint8_t* in) {
    return static_cast<std::uint16_t>(in[0] | (in[1] << 8));
}

std::uint64_t get64(const std::uint8_t* in) {
    std::uint64_t v = 0;
    // Goes from the last byte down, so that byte ends up highest, undoing put64.
    for (int b = 7; b >= 0; --b)
        v = (v << 8) | in[b];
    return v;
}

// A damaged file can carry values the program cannot use. Each is replaced by
// the nearest thing a user would expect; a file the program wrote is never changed.
void mend(plantdef& p, vlvdef& user) {
    // Covers every double in the records, the cv arrays and the valve included. The values go
    // through memcpy as the base is only a byte pointer.
    for (const flatfield& f : thelayout().fields) {
        if (f.pub.type != imagetype::f64) continue;
        unsigned char* base = recordof(p, user, f.where) + f.memoff;
        for (std::uint16_t k = 0; k < f.pub.count; ++k) {
            double v;
            std::memcpy(&v, base + 8 * k, 8);
            if (!std::isfinite(v)) { // NaN and infinities become 0
                v = 0.0;
                std::memcpy(base + 8 * k, &v, 8);
            }
        }
    }
    // Trend compression within what the set-up dialog allows.
    if (p.zoom < 1) p.zoom = 1;
    if (p.zoom > 9) p.zoom = 9;
    for (int16_t n = 0; n < 3; ++n) {
        loopdef& l = p.loop[n];
        if (l.valve < 0 || l.valve > 4) l.valve = 1; // linear, the default characteristic
        if (l.id < 0 || l.id > 2) l.id = n;          // a loop's number is its place
        // The next free pair of a trace must lie in its 600-entry block; else the trace restarts.
        if (l.gbuffndx < 0 || l.gbuffndx > 598 || (l.gbuffndx & 1) != 0) l.gbuffndx = 0;
    }
}

} // namespace

std::span<const imagefield> imagefields() {
    return thelayout().pub;
}

// The caller's buffer must have room for the whole image; no length is passed or checked.
void encodeimage(const plantdef& p, const vlvdef& user, std::uint8_t* out) {
    for (const flatfield& f : thelayout().fields) {
        const unsigned char* base = recordof(p, user, f.where) + f.memoff;
        std::uint8_t* dst = out + f.pub.offset;
        for (std::uint16_t k = 0; k < f.pub.count; ++k) {
            if (f.pub.type == imagetype::f64) {
                double v;
                std::memcpy(&v, base + 8 * k, 8);
                put64(dst + 8 * k, std::bit_cast<std::uint64_t>(v));
            } else {
                std::int16_t v;
                std::memcpy(&v, base + 2 * k, 2);
                // The conversion to unsigned keeps the bits, so -1 is stored as FF FF and get16
                // brings it back.
                put16(dst + 2 * k, static_cast<std::uint16_t>(v));
            }
        }
    }
}

void encodeimage(std::uint8_t* out) {
    encodeimage(plant, vlv[4], out);
}

// Returns the number of input bytes used, at most imagesize; anything beyond is ignored. A short
// input may end inside a field: with 41 bytes, loop[0].sp gets its three low bytes from the input
// and keeps its other five.
std::size_t decodeimage(plantdef& p, vlvdef& user, const std::uint8_t* bytes, std::size_t len) {
    if (len > imagesize) len = imagesize;
    // Missing bytes keep their values: start from the current image.
    std::array<std::uint8_t, imagesize> img;
    encodeimage(p, user, img.data());
    // The test allows a null pointer with length 0; the records then keep their values apart from
    // what mend changes.
    if (len > 0) std::memcpy(img.data(), bytes, len);
    for (const flatfield& f : thelayout().fields) {
        unsigned char* base = recordof(p, user, f.where) + f.memoff;
        const std::uint8_t* src = img.data() + f.pub.offset;
        for (std::uint16_t k = 0; k < f.pub.count; ++k) {
            if (f.pub.type == imagetype::f64) {
                const double v = std::bit_cast<double>(get64(src + 8 * k));
                std::memcpy(base + 8 * k, &v, 8);
            } else {
                const std::int16_t v = static_cast<std::int16_t>(get16(src + 2 * k));
                std::memcpy(base + 2 * k, &v, 2);
            }
        }
    }
    // Must come after the last field is written, as it works on the records and not on the image.
    // It therefore also repairs bad values that were there before and that a short input did not
    // replace.
    mend(p, user);
    return len;
}

std::size_t decodeimage(const std::uint8_t* bytes, std::size_t len) {
    return decodeimage(plant, vlv[4], bytes, len);
}
