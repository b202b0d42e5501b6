// The configuration image: plant followed by the user valve curve vlv[4],
// 3364 bytes, little-endian, field by field from one table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "sim/plant.h"

constexpr std::size_t plantimagesize = 3284;
constexpr std::size_t loopimagesize = 1082;
constexpr std::size_t vlvimagesize = 80;
constexpr std::size_t imagesize = plantimagesize + vlvimagesize; // 3364

enum class imagetype : std::uint8_t { f64, i16 };

// One field of the image: its name, absolute byte offset, element type and count
// (102 for a valve table, 1 otherwise). Loop fields appear once per loop,
// named "loop[n].field"; the user curve's points as "vlv[4].pN".
struct imagefield {
    const char* name;
    std::uint16_t offset;
    imagetype type;
    std::uint16_t count;
};

// Every field of the image in file order.
std::span<const imagefield> imagefields();

// Writes p and user into out (exactly imagesize bytes).
void encodeimage(const plantdef& p, const vlvdef& user, std::uint8_t* out);
void encodeimage(std::uint8_t* out); // plant and vlv[4]

// Replaces the first len bytes of the image of p and user with bytes (len beyond
// imagesize is ignored); the rest keeps its values. Then values that a damaged
// file may carry and the program cannot use are mended (see image.cpp).
// Returns the number of bytes taken.
std::size_t decodeimage(plantdef& p, vlvdef& user, const std::uint8_t* bytes, std::size_t len);
std::size_t decodeimage(const std::uint8_t* bytes, std::size_t len); // plant and vlv[4]
