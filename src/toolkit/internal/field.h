// The field record shared inside the toolkit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/fields.h"

struct FieldRec {
    uint8_t protect;    // 1: shown but not edited
    uint8_t echo;       // 0 nothing, 1 the text, other: that character everywhere
    uint8_t range;      // character classes admitted without a picture
    uint8_t fillchar;   // 0: derived from picture or range
    uint8_t retflag;    // 1: filling the last position does not leave the field
    uint8_t startclear; // 1: the first character typed clears the buffer
    Uword justify;      // 0, 0x1000, 0x2000 + char, 0x3000 + n
    std::string prompt;
    uint8_t pcolor;
    std::string mask;
    uint8_t dcolor;
    std::string picture; // empty when none
    bool has_picture;
    std::string buffer; // one character per '_' of the mask
    void* helpref;
    F_Call begin, end;
    uint8_t vmode;
    F_Validate validate;
    FieldRec* next; // a window's field list
};

// True when the field is registered.
bool tk_field_valid(const FieldRec* f);
// Frees a field (unregisters it); nothing for null or an unregistered one.
void tk_field_destroy(FieldRec* f);
// The field's mask with the buffer shown as its echo says (what painting shows).
std::string tk_field_shown(const FieldRec* f);
// Set by the field control while it edits: a mouse event that ends editing is left queued for
// the caller instead of being offered to the regions from inside the editor.
extern bool tk_field_defer_regions;

// Editor state shared by all fields.
constexpr int kEditSlots = 20;
extern Uword tk_editkeys[kEditSlots];  // the edit-key table, by slot
extern std::vector<Uword> tk_termkeys; // termination list, zero-terminated
extern F_Help tk_field_help;           // help function (null: none)
extern FieldRec* tk_field_current;     // the field being edited

// Fill character of a picture character, and of the input position at a mask index.
char tk_picture_fill(char picture);
char tk_field_fill(const FieldRec* f, int maskindex);
// Mask indices of the input positions.
std::vector<int> tk_field_inputs(const FieldRec* f);
// Fills the buffer with fill characters.
void tk_field_fill_all(FieldRec* f);
