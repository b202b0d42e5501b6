// The codes of the event stream, one name each: a key is its character code, or its scan code
// * 256 when it has none; mouse events are 0xF000 and above; controls post the code their
// creator gave them (the main window's buttons post the BTN_ codes or a key's code). Plain ints,
// as the literal codes were, so they mix with characters in one list: {KEY_ENTER, int('a')}.
// The platform's key tables (platform/keymap.cpp, platform/script.cpp) produce these codes.
#pragma once

// Character keys.
inline constexpr int KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_ESC = 27, KEY_SPACE = 0x20;

// Extended keys: scan code * 256.
inline constexpr int KEY_SHIFT_TAB = 0x0F00, KEY_F1 = 0x3B00, KEY_F2 = 0x3C00, KEY_F3 = 0x3D00,
                     KEY_F4 = 0x3E00, KEY_F5 = 0x3F00, KEY_F6 = 0x4000, KEY_F7 = 0x4100,
                     KEY_F8 = 0x4200, KEY_F9 = 0x4300, KEY_F10 = 0x4400, KEY_HOME = 0x4700,
                     KEY_UP = 0x4800, KEY_PGUP = 0x4900, KEY_LEFT = 0x4B00, KEY_RIGHT = 0x4D00,
                     KEY_END = 0x4F00, KEY_DOWN = 0x5000, KEY_PGDN = 0x5100, KEY_INS = 0x5200,
                     KEY_DEL = 0x5300, KEY_CTRL_LEFT = 0x7300, KEY_CTRL_RIGHT = 0x7400,
                     KEY_CTRL_END = 0x7500, KEY_CTRL_PGDN = 0x7600, KEY_CTRL_HOME = 0x7700,
                     KEY_CTRL_PGUP = 0x8400;

// Alt + letter: the letter key's scan code * 256.
inline constexpr int KEY_ALT_Q = 0x1000, KEY_ALT_W = 0x1100, KEY_ALT_E = 0x1200, KEY_ALT_R = 0x1300,
                     KEY_ALT_T = 0x1400, KEY_ALT_Y = 0x1500, KEY_ALT_U = 0x1600, KEY_ALT_I = 0x1700,
                     KEY_ALT_O = 0x1800, KEY_ALT_P = 0x1900, KEY_ALT_A = 0x1E00, KEY_ALT_S = 0x1F00,
                     KEY_ALT_D = 0x2000, KEY_ALT_F = 0x2100, KEY_ALT_G = 0x2200, KEY_ALT_H = 0x2300,
                     KEY_ALT_J = 0x2400, KEY_ALT_K = 0x2500, KEY_ALT_L = 0x2600, KEY_ALT_Z = 0x2C00,
                     KEY_ALT_X = 0x2D00, KEY_ALT_C = 0x2E00, KEY_ALT_V = 0x2F00, KEY_ALT_B = 0x3000,
                     KEY_ALT_N = 0x3100, KEY_ALT_M = 0x3200;

// Mouse events: kind | button, the button in bits 0-2 (1 left, 2 right, 4 middle).
inline constexpr int EV_FIRST = 0xF000, // every code from here up is a mouse event
    EV_PRESS = 0xF010, EV_RELEASE = 0xF020, EV_MOVE = 0xF040, EV_DRAG = 0xF080, EV_LPRESS = 0xF011,
                     EV_RPRESS = 0xF012, EV_MPRESS = 0xF014, EV_LRELEASE = 0xF021,
                     EV_RRELEASE = 0xF022, EV_MRELEASE = 0xF024, EV_LDRAG = 0xF081,
                     EV_RDRAG = 0xF082, EV_MDRAG = 0xF084,
                     EV_MENU_SELECT =
                         0xF061; // a menu's third default selection code, which KORVAL replaces

// Codes the main window's own buttons post (its other buttons post key codes).
inline constexpr int BTN_LOOP = 0xD001, BTN_TUNING = 0xD002, BTN_LIMITS = 0xD003,
                     BTN_SETUP = 0xD004, BTN_READ = 0xD005, BTN_SAVE = 0xD006,
                     BTN_OVERVIEW = 0xD00A, BTN_RESET = 0xD00C, BTN_ABOUT = 0xD00D;

// Codes the file box's own buttons post.
inline constexpr int BTN_FILE_OK = 0xE002, BTN_FILE_CANCEL = 0xE003;
