// The byte image of the records (plant and user valve table) as it stands now.
#pragma once
#include <cstdint>
#include <string>

#include "sim/image.h"

namespace testutil {

inline std::string image_now() {
    std::string s(imagesize, '\0');
    encodeimage(reinterpret_cast<uint8_t*>(s.data()));
    return s;
}

} // namespace testutil
