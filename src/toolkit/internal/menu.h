// Menu and menu item records; only the menu code and its tests look inside.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/menus.h"

struct MenuItemRec {
    MenuRec* menu = nullptr;
    int16_t col = 0, row = 0; // place in the menu's content
    char hotkey = 0;
    Uword code = 0;
    std::string text; // without hot-key marks
    std::string help;
    int16_t helpid = 0;
    Menu sub = nullptr;
    bool separator = false;
    bool protect = false;
    int16_t close = 127;
    uint8_t keycolor = 0, itemcolor = 0, barcolor = 0;
    int16_t hkstart = -1, hkend = -1; // highlighted part [start, end) of text; -1 when none
    Menu_ItemCall call = nullptr;
    MenuItemRec *prev = nullptr, *next = nullptr;
    int16_t index = 0; // place in the order of adding
};

struct MenuRec {
    std::string title;
    bool hastitle = false;
    int8_t col = 0, row = 0;
    int16_t width = 0, height = 0;   // view
    int16_t cwidth = 0, cheight = 0; // content
    std::vector<Uword> selectkeys, termkeys;
    int16_t maxrows = 0, maxcols = 0;
    Uword lastkey = 0;
    MenuItemRec* lastitem = nullptr;
    MenuItemRec* startitem = nullptr;
    int16_t helpcol = 0, helprow = 0;
    MenuItemRec *first = nullptr, *last = nullptr;
    MenuItemRec* bar = nullptr;
    Window win = nullptr;
    Menu_Call call = nullptr;
    Menu_BarCall barcall = nullptr;
    Uword brdtype = 0;
    uint8_t brdcolor = 0, shadow = 0, shadcolor = 0, ttljust = 16, ttlcolor = 0, color = 0,
            helpcolor = 0;
    bool vlines = false;
    int16_t count = 0;
    // Widest text of each content column, by its starting column, for separators and new columns.
    int16_t colstart = 0, colwidth = 0;
    Window helpwin = nullptr; // the highlighted item's help line while shown
};
