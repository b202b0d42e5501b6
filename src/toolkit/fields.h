// Fields: a one-line input area, a prompt followed by a mask in which every '_' is an input
// position. f_process edits one in place in a window and returns the key that ended editing.
#pragma once
#include <cstdint>

#include "toolkit/settings.h"
#include "toolkit/windows.h"

typedef struct FieldRec* Field;

// Begin and end functions: return 1 to have the field repainted.
typedef int16_t (*F_Call)(Field field);
// Validation: called with (field, character) or (field, ending key). Result bit 0: repaint;
// bit 1: store the character (mode non-zero); bit 2: keep the field open (mode 0).
typedef int16_t (*F_Validate)(Field field, Uword key);
// Help function: called with the field's help reference.
typedef void (*F_Help)(void* helpref);

// Range bits: the classes of characters a field without picture admits.
enum : uint8_t {
    FR_PRINTABLE = 1,
    FR_LETTERS = 2,
    FR_DIGITS = 4,
    FR_SPACE = 8,
    FR_SIGNS = 16,
    FR_POINT = 32,
};
// Justification kinds.
enum : Uword { FJ_NORMAL = 0, FJ_RIGHT = 0x1000, FJ_BEFORE_CHAR = 0x2000, FJ_OFFSET = 0x3000 };
// f_editkeys names edit-key slot n as F_EDITKEY_SLOT + n.
enum : Uword { F_EDITKEY_SLOT = 0xF000 };

// Making a field and choosing what it accepts, shows and calls.
Field f_create(const char* prompt, const char* mask); // null: E_NO_MEMORY, or no '_' in the mask
int16_t f_free(Field field);
int16_t f_picture(Field field, const char* picture); // as long as the mask (E_PICTURE)
int16_t f_range(Field field, int16_t range);         // refills the buffer
int16_t f_range_noclear(Field field, int16_t range); // keeps the buffer
int16_t f_fillchar(Field field, int16_t character);  // 0: derived
int16_t f_echo(Field field, int16_t echo);           // 0 nothing, 1 the text, else that char
int16_t f_protect(Field field, int16_t flag);        // 0 or 1 (E_FLAG)
int16_t f_return(Field field, int16_t flag);
int16_t f_startclear(Field field, int16_t flag); // returns the previous flag
int16_t f_justify(Field field, Uword kind, int16_t value);
int16_t f_colors(Field field, int16_t prompt_colour, int16_t data_colour);
int16_t f_calls(Field field, F_Call begin, F_Call end);
int16_t f_validate(Field field, F_Validate function, int16_t mode);
int16_t f_helpref(Field field, void* helpref); // the reference handed to the help
F_Help f_helpfunc(F_Help function);            // installs the help function
// Keys for every field: the editing keys and the keys that end an edit.
int16_t f_editkeys(Uword selector, Uword key); // F_EDITKEY_SLOT + slot (E_EDIT_SELECTOR)
int16_t f_termkeys(const Uword* list);         // zero-terminated, at most 101 keys
// The installed termination list (zero-terminated), so a caller can put it back.
const Uword* f_gettermkeys();

// The field's content: as text, as a number, cleared.
int16_t f_setbuffer(Field field, const char* text);  // count copied
int16_t f_getbuffer(Field field, char* destination); // raw buffer; its length
int16_t f_getmasked(Field field, char* destination); // mask with the buffer; mask length + 1
int16_t f_getstring(Field field, char* destination); // buffer without trailing spaces
int16_t f_setfloat(Field field, double value, int16_t space_pad, int16_t sign);
double f_getfloat(Field field); // 0 on failure
int16_t f_setint(Field field, int16_t value, int16_t pad, int16_t sign, int16_t right_justify);
int16_t f_setlong(Field field, int32_t value, int16_t pad, int16_t sign, int16_t right_justify);
int16_t f_getint(Field field);  // -1 on failure
int32_t f_getlong(Field field); // -1 on failure
int16_t f_clear(Field field);
int16_t f_clearall(Window window);

// Edits the field at buffer (column, row) of the window. Returns the key that ended editing
// (0 for a protected field), -1 on failure.
int f_process(Window window, int16_t column, int16_t row, Field field);

// Global switches: insert mode (overwrite at start), scrolling the view to the field.
extern int16_t ex_insert;
extern int16_t ex_fautoscroll;
