// Menus: one-line items laid out in columns inside their own window, with a highlight bar
// moved by the cursor keys, the mouse or an item's hot key.
#pragma once
#include <cstdint>

#include "toolkit/settings.h"
#include "toolkit/windows.h"

typedef struct MenuRec* Menu;
typedef struct MenuItemRec* Menu_Item;

// Called with 1 when processing starts and with 0 when it ends.
typedef int16_t (*Menu_Call)(Menu menu, int16_t starting);
// Called each time an item receives the highlight.
typedef int16_t (*Menu_BarCall)(Menu menu, Menu_Item item);
// Called when the item is chosen, before the menu decides whether to close.
typedef int16_t (*Menu_ItemCall)(Menu_Item item);
// Called with the highlighted item's help number when the help key is pressed.
typedef int16_t (*Menu_HelpCall)(int16_t helpid);

// Building a menu, showing it, letting the user choose, and freeing it.
Menu m_create(const char* title, int16_t col, int16_t row, int16_t width, int16_t height);
Menu_Item m_additem(Menu menu, const char* text);
int16_t m_limits(Menu menu, int16_t maxcols, int16_t maxrows);
int16_t m_selectkeys(Menu menu, const Uword* keys);
int16_t m_termkeys(Menu menu, const Uword* keys);
Window m_display(Menu menu);
// Opens the menu's window (drawn and shown as m_display does); an open one is returned as is.
Window m_open(Menu menu);
// The chosen item's code when it has one, else the code that ended the choice; 0xFFFF on
// failure, and when a press outside the menu ended it (the press is then queued again).
Uword m_process(Menu menu);
Menu_Item m_lastitem(Menu menu);
int16_t m_start(Menu menu, Menu_Item item);
int16_t m_item_getname(Menu_Item item, char* dest, int16_t size);
Window m_getwindow(Menu menu);
int16_t m_erase(Menu menu);
int16_t m_free(Menu menu);

// Item settings.
int16_t m_itemcode(Menu_Item item, Uword code);
int16_t m_itemkey(Menu_Item item, int16_t key);
int16_t m_itemname(Menu_Item item, const char* text);
int16_t m_itemcolor(Menu_Item item, int16_t itemcolor, int16_t keycolor, int16_t barcolor);
int16_t m_itemhelp(Menu_Item item, const char* help);
int16_t m_itemhelpid(Menu_Item item, int16_t helpid);
// A protected item is shown but can be neither highlighted nor chosen.
int16_t m_itemprotect(Menu_Item item, int16_t flag);
int16_t m_itemsub(Menu_Item item, Menu sub);
// 127: follow mautoclose; 0: choosing it never ends the processing; other: always ends it.
int16_t m_itemclose(Menu_Item item, int16_t flag);
int16_t m_itemcall(Menu_Item item, Menu_ItemCall call);

// Menu settings (used when the menu is next displayed).
int16_t m_border(Menu menu, Uword type, int16_t color);
int16_t m_colors(Menu menu, int16_t color, int16_t itemcolor, int16_t barcolor, int16_t keycolor,
                 int16_t titlecolor);
int16_t m_helpcolor(Menu menu, int16_t color);
int16_t m_helppos(Menu menu, int16_t col, int16_t row);
int16_t m_call(Menu menu, Menu_Call call);
int16_t m_barcall(Menu menu, Menu_BarCall call);
// The help function that the help key calls (one for all menus; null: none).
Menu_HelpCall m_helpcall(Menu_HelpCall call);

// What the last processing ended with, and where.
Uword m_lastkey(Menu menu);
int16_t m_lastrow(Menu menu);
int16_t m_lastcol(Menu menu);
int16_t m_lastindex(Menu menu);
// The item at a 0-based index in the order of adding; null when there is none.
Menu_Item m_getitem(Menu menu, int16_t index);
// The menu and item chosen last by any menu, and that item's place.
Menu m_selmenu();
Menu_Item m_selitem();
int16_t m_selrow();
int16_t m_selcol();
int16_t m_selindex();
// The item that has the highlight (or had it when processing last ended).
Menu_Item m_baritem(Menu menu);
int16_t m_barrow(Menu menu);
int16_t m_barcol(Menu menu);
