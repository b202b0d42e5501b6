// Desktop key events to PC key codes, apart from any window so it can be tested alone.
#pragma once
#include <cstdint>

namespace pc {

struct KeyTranslation {
    // > 0: the PC code (character, or scan code * 256); 0: nothing from this key event
    // (a plain character comes with the text event); kHostFullScreen / kHostScreenshot:
    // the host acts itself and the program sees nothing.
    int code = 0;
    // The text event this key also causes must be dropped so no key arrives twice.
    bool drop_text = false;
};
constexpr int kHostFullScreen = -1;
constexpr int kHostScreenshot = -2;

// sym is an SDL_Keycode, mod the SDL_Keymod bits of the key-down event.
KeyTranslation translate_sdl_key(int32_t sym, uint16_t mod);

} // namespace pc
