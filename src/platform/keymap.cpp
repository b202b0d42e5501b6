#include "platform/keymap.h"

#include <SDL.h>

namespace pc {
namespace {

// Scan codes of the letter keys, A to Z: Alt-X is the key labelled X.
constexpr int kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The grey cursor block: plain, Ctrl and Alt scan codes.
struct Cursor {
    SDL_Keycode sym, keypad;
    int plain, ctrl, alt;
};
constexpr Cursor kCursor[] = {
    {SDLK_HOME, SDLK_KP_7, 0x47, 0x77, 0x97},   {SDLK_UP, SDLK_KP_8, 0x48, 0x8D, 0x98},
    {SDLK_PAGEUP, SDLK_KP_9, 0x49, 0x84, 0x99}, {SDLK_LEFT, SDLK_KP_4, 0x4B, 0x73, 0x9B},
    {SDLK_RIGHT, SDLK_KP_6, 0x4D, 0x74, 0x9D},  {SDLK_END, SDLK_KP_1, 0x4F, 0x75, 0x9F},
    {SDLK_DOWN, SDLK_KP_2, 0x50, 0x91, 0xA0},   {SDLK_PAGEDOWN, SDLK_KP_3, 0x51, 0x76, 0xA1},
    {SDLK_INSERT, SDLK_KP_0, 0x52, 0x92, 0xA2}, {SDLK_DELETE, SDLK_KP_PERIOD, 0x53, 0x93, 0xA3},
};

} // namespace

KeyTranslation translate_sdl_key(int32_t sym, uint16_t mod) {
    const bool shift = mod & KMOD_SHIFT, ctrl = mod & KMOD_CTRL;
    // AltGr (reported as MODE on some layouts) composes characters; it is not Alt.
    const bool alt = (mod & KMOD_ALT) && !(mod & KMOD_MODE);
    const bool numlock = mod & KMOD_NUM;
    auto key = [](int code) { return KeyTranslation{code, true}; };

    switch (sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (alt) return {kHostFullScreen, true};
        return key(ctrl ? 10 : 13);
    case SDLK_ESCAPE:
        return key(27);
    case SDLK_BACKSPACE:
        return key(ctrl ? 127 : 8);
    case SDLK_TAB:
        return key(shift ? 0x0F00 : 9);
    case SDLK_PRINTSCREEN:
        return {kHostScreenshot, true};
    default:
        break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F10) {
        int n = sym - SDLK_F1;
        int base = alt ? 0x68 : ctrl ? 0x5E : shift ? 0x54 : 0x3B;
        return key((base + n) << 8);
    }
    if (sym == SDLK_F11 || sym == SDLK_F12) {
        int n = sym - SDLK_F11;
        int base = alt ? 0x8B : ctrl ? 0x89 : shift ? 0x87 : 0x85;
        return key((base + n) << 8);
    }
    for (const Cursor& c : kCursor) {
        // Keypad keys are cursor keys while Num Lock is off, digits (text) while it is on.
        if (sym == c.sym || (sym == c.keypad && !numlock))
            return key((alt ? c.alt : ctrl ? c.ctrl : c.plain) << 8);
    }
    if (sym == SDLK_KP_5 && !numlock) return key(0x4C00);
    if (sym >= SDLK_a && sym <= SDLK_z) {
        int n = sym - SDLK_a;
        if (alt) return key(kLetterScan[n] << 8);
        if (ctrl) return key(n + 1);
        return {};
    }
    if (alt && sym >= SDLK_0 && sym <= SDLK_9)
        return key((sym == SDLK_0 ? 0x81 : 0x78 + sym - SDLK_1) << 8);
    if (alt && sym == SDLK_MINUS) return key(0x8200);
    if (alt && sym == SDLK_EQUALS) return key(0x8300);
    // Other Ctrl or Alt combinations have no code here; their text must not slip through.
    if (ctrl || alt) return {0, true};
    return {};
}

} // namespace pc
