// Fields: records, pictures and ranges, buffer and number conversions.
#include "toolkit/fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "toolkit/internal/display.h"
#include "toolkit/internal/field.h"
#include "toolkit/internal/reset.h"
#include "toolkit/internal/window.h"

int16_t ex_insert = 0;
int16_t ex_fautoscroll = 1;
bool tk_field_defer_regions = false;

namespace {

enum : int16_t {
    OP_F_CREATE = 54,
    OP_F_FREE = 58,
    OP_F_CALLS = 51,
    OP_F_RANGE = 71,
    OP_F_PICTURE = 161,
    OP_F_TERMKEYS = 105,
    OP_F_GETBUFFER = 59,
    OP_F_GETSTRING = 159,
    OP_F_SETBUFFER = 72,
    OP_F_GETFLOAT = 60,
    OP_F_SETFLOAT = 73,
    OP_F_GETINT = 61,
    OP_F_SETINT = 74,
    OP_F_CLEARALL = 49,
    // The entries below count up from 340, from OP_F_FILLCHAR = 341 to OP_F_CLEAR = 354, so
    // inserting one in the middle renumbers those after it.
    OP_F_RANGE_NOCLEAR = 340,
    OP_F_FILLCHAR,
    OP_F_ECHO,
    OP_F_PROTECT,
    OP_F_RETURN,
    OP_F_STARTCLEAR,
    OP_F_JUSTIFY,
    OP_F_COLORS,
    OP_F_VALIDATE,
    OP_F_HELPREF,
    OP_F_EDITKEYS,
    OP_F_GETMASKED,
    OP_F_SETLONG,
    OP_F_GETLONG,
    OP_F_CLEAR,
};

// Holds the address of each live field. A handle is looked up here before it is dereferenced, so a
// stale or foreign pointer can be refused without reading through it.
std::unordered_set<const FieldRec*>& registry() {
    static std::unordered_set<const FieldRec*> r;
    return r;
}

int count_inputs(const std::string& mask) {
    return int(std::count(mask.begin(), mask.end(), '_'));
}

// Validates the handle and the buffer length; records the error and returns false otherwise.
bool check(const FieldRec* f) {
    if (!tk_field_valid(f)) {
        tk_fail(E_NOT_REGISTERED);
        return false;
    }
    // The buffer holds one character per '_' of the mask. Getters such as f_getmasked step through
    // it with buffer[k++] and no bound of their own, so this test is what keeps them in range.
    if (int(f->buffer.size()) != count_inputs(f->mask)) {
        tk_fail(E_BUFFER_LENGTH);
        return false;
    }
    return true;
}

// Common frame of most field operations: body runs only on a field that passed check, otherwise
// the result is -1. The TkOp lives until body returns, so failures in check and in body both fall
// within it.
template <class F> int16_t with_field(int16_t op, Field f, F body) {
    TkOp o(op);
    if (!check(f)) return -1;
    return body(f);
}

// Formats with printf rules; never uses caller text as the format.
std::string format(const char* fmt, int width, int precision, double v) {
    // The first call only measures. A large double can print over 300 digits, so the size is not
    // fixed in advance; the extra byte takes the terminating NUL and is trimmed off afterwards.
    int n = std::snprintf(nullptr, 0, fmt, width, precision, v);
    if (n < 0) return {};
    std::string s(size_t(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), fmt, width, precision, v);
    s.resize(size_t(n));
    return s;
}
std::string format_long(const char* fmt, int width, long v) {
    int n = std::snprintf(nullptr, 0, fmt, width, v);
    if (n < 0) return {};
    std::string s(size_t(n) + 1, '\0');
    std::snprintf(s.data(), s.size(), fmt, width, v);
    s.resize(size_t(n));
    return s;
}

// Writes the number into all input positions and replaces the field's range to match. With five
// positions, 42 becomes "42   " when rjust is 0, "00042" with rjust 1 and pad 0, and "   42" with
// both 1; sign 1 turns the second into "+0042". When rjust is 0, pad affects only the range.
// Returns the width.
int16_t set_integer(int16_t op, Field f, long value, int16_t pad, int16_t sign, int16_t rjust) {
    TkOp o(op);
    if (!check(f)) return -1;
    if ((pad != 0 && pad != 1) || (sign != 0 && sign != 1) || (rjust != 0 && rjust != 1))
        return tk_fail(E_FLAG);
    const int width = int(f->buffer.size());
    const char* fmt = sign ? (rjust == 0 ? "%+-*ld"
                              : pad == 0 ? "%+0*ld"
                                         : "%+*ld")
                           : (rjust == 0 ? "%-*ld"
                              : pad == 0 ? "%0*ld"
                                         : "%*ld");
    std::string s = format_long(fmt, width, value);
    // A number too long loses its front, sign included: 12345 in three positions is stored as
    // "345".
    if (int(s.size()) > width) s.erase(0, s.size() - size_t(width));
    s.resize(size_t(width), ' ');
    f->range = uint8_t(FR_DIGITS | (sign ? FR_SIGNS : 0) | (pad ? FR_SPACE : 0));
    f->buffer = s;
    return int16_t(width);
}

// Skips leading spaces, takes one optional sign, then reads digits up to the first other
// character: "  -12 7" gives -12. A blank buffer gives 0.
long get_integer(const FieldRec* f) {
    const std::string& b = f->buffer;
    size_t i = 0;
    while (i < b.size() && b[i] == ' ')
        ++i;
    bool neg = false;
    if (i < b.size() && (b[i] == '+' || b[i] == '-')) neg = b[i++] == '-';
    long v = 0;
    for (; i < b.size() && b[i] >= '0' && b[i] <= '9'; ++i) {
        v = v * 10 + (b[i] - '0');
        if (v > 2147483648L) v = 2147483648L; // saturates; the caller clamps to its type
    }
    return neg ? -v : v;
}

} // namespace

// ---------------------------------------------------------------- shared with the editor

bool tk_field_valid(const FieldRec* f) {
    return f && registry().count(f) != 0;
}

// Fields that a window owned went with it; the others are freed here.
void tk_reset_fields() {
    // Deletes directly because tk_field_destroy would erase from the set while this loop walks it.
    for (const FieldRec* f : registry())
        delete f;
    registry().clear();
    ex_insert = 0;
    ex_fautoscroll = 1;
    tk_field_defer_regions = false;
}

void tk_field_destroy(FieldRec* f) {
    if (!tk_field_valid(f)) return;
    registry().erase(f);
    // The editor's current-field pointer must not outlive the field.
    if (tk_field_current == f) tk_field_current = nullptr;
    delete f;
}

char tk_picture_fill(char p) {
    switch (p) {
    case '9':
        return '0';
    case 'A':
    case '&':
    case 'U':
    case 'Y':
        return p == 'Y' ? 'N' : 'A';
    case 'L':
        return 'a';
    case '*':
        return '*';
    default:
        return ' ';
    }
}

// Picks the character an empty position holds: an explicit fill character wins, then the picture,
// then the range. maskindex counts positions in the mask, not in the buffer. A range that admits
// spaces fills with a space, so FR_DIGITS alone gives '0' but FR_DIGITS | FR_SPACE gives ' ';
// digits go before letters.
char tk_field_fill(const FieldRec* f, int maskindex) {
    if (f->fillchar) return char(f->fillchar);
    if (f->has_picture && maskindex >= 0 && maskindex < int(f->picture.size()))
        return tk_picture_fill(f->picture[size_t(maskindex)]);
    const uint8_t r = f->range;
    if (r == 0 || (r & FR_PRINTABLE) || (r & FR_SPACE)) return ' ';
    if (r & FR_DIGITS) return '0';
    if (r & FR_LETTERS) return 'A';
    return ' ';
}

// Entry k is the mask index of buffer character k: the mask "__/__" gives 0, 1, 3, 4.
std::vector<int> tk_field_inputs(const FieldRec* f) {
    std::vector<int> pos;
    for (size_t i = 0; i < f->mask.size(); ++i)
        if (f->mask[i] == '_') pos.push_back(int(i));
    return pos;
}

// Discards the content and sizes the buffer to the mask, which restores the length that check
// demands. Mask, picture, range and fill character must be set before the call.
void tk_field_fill_all(FieldRec* f) {
    const std::vector<int> pos = tk_field_inputs(f);
    f->buffer.assign(pos.size(), ' ');
    for (size_t k = 0; k < pos.size(); ++k)
        f->buffer[k] = tk_field_fill(f, pos[k]);
}

std::string tk_field_shown(const FieldRec* f) {
    std::string s = f->mask;
    size_t k = 0;
    for (char& c : s) {
        if (c != '_') continue;
        const char b = k < f->buffer.size() ? f->buffer[k] : ' ';
        ++k;
        c = f->echo == 0 ? ' ' : f->echo == 1 ? b : char(f->echo);
    }
    return s;
}

// ---------------------------------------------------------------- operations

Field f_create(const char* prompt, const char* mask) {
    TkOp o(OP_F_CREATE);
    if (!mask || !std::char_traits<char>::find(mask, std::char_traits<char>::length(mask), '_')) {
        tk_fail(E_BUFFER_LENGTH); // a mask without an input position holds nothing to edit
        return nullptr;
    }
    FieldRec* f = new (std::nothrow) FieldRec{};
    if (!f) {
        tk_fail(E_NO_MEMORY);
        return nullptr;
    }
    try {
        f->prompt = prompt ? prompt : "";
        f->mask = mask;
        // Registering comes last among the steps that can throw, so the catch block can delete f
        // without leaving its address in the registry.
        registry().insert(f);
    } catch (...) {
        delete f;
        tk_fail(E_NO_MEMORY);
        return nullptr;
    }
    f->echo = 1;
    // The default range has to be in place before the fill below, which derives its characters
    // from it.
    f->range = uint8_t(ex_defaults.frange);
    f->retflag = uint8_t(ex_defaults.freturn);
    f->pcolor = uint8_t(ex_defaults.fpmptcolor);
    f->dcolor = uint8_t(ex_defaults.fmaskcolor);
    tk_field_fill_all(f);
    return f;
}

int16_t f_free(Field f) {
    TkOp o(OP_F_FREE);
    if (!tk_field_valid(f)) return tk_fail(E_NOT_REGISTERED);
    tk_field_destroy(f);
    return 0;
}

// A null picture removes the picture.
int16_t f_picture(Field f, const char* picture) {
    return with_field(OP_F_PICTURE, f, [&](FieldRec* r) -> int16_t {
        // tk_field_fill looks up the picture by mask index, so both must have the same length. A
        // wrong length leaves the field unchanged; an accepted picture, or its removal, discards
        // the content.
        if (picture && std::char_traits<char>::length(picture) != r->mask.size())
            return tk_fail(E_PICTURE);
        r->has_picture = picture != nullptr;
        r->picture = picture ? picture : "";
        tk_field_fill_all(r);
        return 0;
    });
}

int16_t f_range(Field f, int16_t range) {
    return with_field(OP_F_RANGE, f, [&](FieldRec* r) -> int16_t {
        r->range = uint8_t(range);
        tk_field_fill_all(r);
        return 0;
    });
}

int16_t f_range_noclear(Field f, int16_t range) {
    return with_field(OP_F_RANGE_NOCLEAR, f, [&](FieldRec* r) -> int16_t {
        r->range = uint8_t(range);
        return 0;
    });
}

int16_t f_fillchar(Field f, int16_t character) {
    return with_field(OP_F_FILLCHAR, f, [&](FieldRec* r) -> int16_t {
        // Only the low byte is kept, so 256 acts like 0 and the fill is derived from picture or
        // range again.
        r->fillchar = uint8_t(character);
        tk_field_fill_all(r);
        return 0;
    });
}

int16_t f_echo(Field f, int16_t echo) {
    return with_field(OP_F_ECHO, f, [&](FieldRec* r) -> int16_t {
        r->echo = uint8_t(echo);
        return 0;
    });
}

int16_t f_protect(Field f, int16_t flag) {
    return with_field(OP_F_PROTECT, f, [&](FieldRec* r) -> int16_t {
        if (flag != 0 && flag != 1) return tk_fail(E_FLAG);
        r->protect = uint8_t(flag);
        return 0;
    });
}

int16_t f_return(Field f, int16_t flag) {
    return with_field(OP_F_RETURN, f, [&](FieldRec* r) -> int16_t {
        r->retflag = flag != 0;
        return 0;
    });
}

// The old flag is 0 or 1, so a result of -1 can only mean failure.
int16_t f_startclear(Field f, int16_t flag) {
    return with_field(OP_F_STARTCLEAR, f, [&](FieldRec* r) -> int16_t {
        const int16_t old = r->startclear;
        r->startclear = flag != 0;
        return old;
    });
}

int16_t f_justify(Field f, Uword kind, int16_t value) {
    return with_field(OP_F_JUSTIFY, f, [&](FieldRec* r) -> int16_t {
        switch (kind) {
        case FJ_NORMAL:
        case FJ_RIGHT:
            r->justify = kind;
            return 0;
        case FJ_BEFORE_CHAR:
        case FJ_OFFSET:
            // Kind and value share one word: the kind sits above the low 12 bits and the value
            // within them. FJ_OFFSET with 5 gives 0x3005, and a value above 0xFFF loses its higher
            // bits.
            r->justify = Uword(kind + (value & 0xFFF));
            return 0;
        default:
            return tk_fail(E_FLAG);
        }
    });
}

int16_t f_colors(Field f, int16_t prompt_colour, int16_t data_colour) {
    return with_field(OP_F_COLORS, f, [&](FieldRec* r) -> int16_t {
        r->pcolor = uint8_t(prompt_colour);
        r->dcolor = uint8_t(data_colour);
        return 0;
    });
}

int16_t f_calls(Field f, F_Call begin, F_Call end) {
    return with_field(OP_F_CALLS, f, [&](FieldRec* r) -> int16_t {
        r->begin = begin;
        r->end = end;
        return 0;
    });
}

int16_t f_validate(Field f, F_Validate function, int16_t mode) {
    return with_field(OP_F_VALIDATE, f, [&](FieldRec* r) -> int16_t {
        r->validate = function;
        r->vmode = uint8_t(mode);
        return 0;
    });
}

int16_t f_helpref(Field f, void* helpref) {
    return with_field(OP_F_HELPREF, f, [&](FieldRec* r) -> int16_t {
        r->helpref = helpref;
        return 0;
    });
}

F_Help f_helpfunc(F_Help function) {
    F_Help old = tk_field_help;
    tk_field_help = function;
    return old;
}

int16_t f_editkeys(Uword selector, Uword key) {
    TkOp o(OP_F_EDITKEYS);
    if (selector < F_EDITKEY_SLOT || selector >= F_EDITKEY_SLOT + kEditSlots)
        return tk_fail(E_EDIT_SELECTOR);
    tk_editkeys[selector - F_EDITKEY_SLOT] = key;
    return 0;
}

// A null list puts back the start list (Esc alone).
int16_t f_termkeys(const Uword* list) {
    TkOp o(OP_F_TERMKEYS);
    if (!list) {
        tk_termkeys.assign({KEY_ESC, 0});
        return 0;
    }
    size_t n = 0;
    while (list[n] != 0) {
        // Exactly 101 keys pass; a 102nd non-zero entry fails. The installed list is replaced only
        // after the count, so a refused list leaves it as it was.
        if (++n > 101) return tk_fail(E_TERMLIST);
    }
    tk_termkeys.assign(list, list + n);
    tk_termkeys.push_back(0);
    return 0;
}

// Points into the live list, which the next f_termkeys overwrites or moves. A caller that wants to
// restore the list later must copy it first.
const Uword* f_gettermkeys() {
    return tk_termkeys.data();
}

// Copies at most as many characters as there are input positions and pads with spaces, not with
// the fill character: "abc" in five positions is stored as "abc  " and returns 3. Null text blanks
// the field and returns 0. Neither range nor picture is consulted.
int16_t f_setbuffer(Field f, const char* text) {
    return with_field(OP_F_SETBUFFER, f, [&](FieldRec* r) -> int16_t {
        const size_t len = r->buffer.size();
        size_t n = 0;
        if (text)
            while (n < len && text[n])
                ++n;
        r->buffer.assign(text ? text : "", n);
        r->buffer.resize(len, ' ');
        return int16_t(n);
    });
}

// The destination needs room for the buffer's length plus a NUL. With a null destination only the
// length is returned, so a caller can ask for the size first.
int16_t f_getbuffer(Field f, char* destination) {
    return with_field(OP_F_GETBUFFER, f, [&](FieldRec* r) -> int16_t {
        if (destination) {
            std::copy(r->buffer.begin(), r->buffer.end(), destination);
            destination[r->buffer.size()] = '\0';
        }
        return int16_t(r->buffer.size());
    });
}

int16_t f_getmasked(Field f, char* destination) {
    return with_field(OP_F_GETMASKED, f, [&](FieldRec* r) -> int16_t {
        std::string s = r->mask;
        size_t k = 0;
        for (char& c : s)
            if (c == '_') c = r->buffer[k++];
        if (destination) {
            std::copy(s.begin(), s.end(), destination);
            destination[s.size()] = '\0';
        }
        return int16_t(s.size() + 1);
    });
}

// Only trailing spaces go: " ab  " yields " ab" and 3. The count leaves out the NUL, unlike that
// of f_getmasked.
int16_t f_getstring(Field f, char* destination) {
    return with_field(OP_F_GETSTRING, f, [&](FieldRec* r) -> int16_t {
        size_t n = r->buffer.size();
        while (n > 0 && r->buffer[n - 1] == ' ')
            --n;
        if (destination) {
            std::copy(r->buffer.begin(), r->buffer.begin() + long(n), destination);
            destination[n] = '\0';
        }
        return int16_t(n);
    });
}

int16_t f_setfloat(Field f, double value, int16_t space_pad, int16_t sign) {
    TkOp o(OP_F_SETFLOAT);
    if (!check(f)) return -1;
    if ((space_pad != 0 && space_pad != 1) || (sign != 0 && sign != 1)) return tk_fail(E_FLAG);
    const size_t point = f->mask.find('.');
    int i = 0, d = 0;
    for (size_t m = 0; m < f->mask.size(); ++m)
        if (f->mask[m] == '_') ++(point == std::string::npos || m < point ? i : d);
    // Without decimal positions nothing follows a point, so none is printed and the width is
    // that of the integer positions alone (else the default six decimals would push out the
    // integer part).
    const int width = d > 0 ? i + d + 1 : i;
    // Values that cannot be printed as digits: NaN shows as 0, infinities as the largest
    // value the positions hold.
    if (std::isnan(value)) value = 0;
    // For i = 4 and d = 2 this is 10000 - 0.01 = 9999.99; with d = 0 it is 10000 - 1 = 9999.
    if (std::isinf(value)) value = std::copysign(std::pow(10.0, i) - std::pow(10.0, -d), value);
    if (!sign) value = std::fabs(value);
    const char* fmt = sign ? (space_pad ? "%+*.*f" : "%+0*.*f") : (space_pad ? "%*.*f" : "%0*.*f");
    std::string s = format(fmt, width, d, value);
    // Cutting at the front keeps the decimals lined up with the mask's point: 12345.67 in a width
    // of 7 becomes "2345.67", losing its highest digit.
    if (int(s.size()) > width) s.erase(0, s.size() - size_t(width));
    std::string digits;
    const size_t dot = d > 0 ? s.find('.') : std::string::npos;
    if (d > 0 && dot != std::string::npos) {
        std::string ip = s.substr(0, dot), dp = s.substr(dot + 1);
        ip = ip.size() > size_t(i) ? ip.substr(ip.size() - size_t(i))
                                   : std::string(size_t(i) - ip.size(), ' ') + ip;
        dp.resize(size_t(d), '0');
        digits = ip + dp;
    } else {
        digits = s.substr(0, size_t(i));
        digits.resize(size_t(i + d), ' ');
    }
    f->range = uint8_t(FR_DIGITS | (sign ? FR_SIGNS : 0) | (space_pad ? FR_SPACE : 0));
    f->buffer = digits;
    return 0;
}

// Reads the number from mask and buffer together, so the mask's point supplies the decimal point
// and other literals drop out: "$__,___.__" with buffer "1234567" gives "12345.67". Digits, signs
// and points that are literals of the mask take part too. Conversion stops at the first character
// that does not fit a number.
double f_getfloat(Field f) {
    TkOp o(OP_F_GETFLOAT);
    if (!check(f)) return 0;
    std::string s;
    size_t k = 0;
    for (char c : f->mask) {
        if (c == '_') c = f->buffer[k++];
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') s += c;
    }
    if (s.empty()) return 0;
    const double v = std::strtod(s.c_str(), nullptr);
    return std::isfinite(v) ? v : 0;
}

int16_t f_setint(Field f, int16_t value, int16_t pad, int16_t sign, int16_t right_justify) {
    return set_integer(OP_F_SETINT, f, value, pad, sign, right_justify);
}

int16_t f_setlong(Field f, int32_t value, int16_t pad, int16_t sign, int16_t right_justify) {
    return set_integer(OP_F_SETLONG, f, value, pad, sign, right_justify);
}

// Values beyond the result type are held at its limits.
int16_t f_getint(Field f) {
    TkOp o(OP_F_GETINT);
    if (!check(f)) return -1;
    return int16_t(std::clamp<long>(get_integer(f), INT16_MIN, INT16_MAX));
}

int32_t f_getlong(Field f) {
    TkOp o(OP_F_GETLONG);
    if (!check(f)) return -1;
    return int32_t(std::clamp<long>(get_integer(f), INT32_MIN, INT32_MAX));
}

// Cleared means filled, not blank: with FR_DIGITS alone as range and no picture or fill character,
// three positions become "000".
int16_t f_clear(Field f) {
    return with_field(OP_F_CLEAR, f, [&](FieldRec* r) -> int16_t {
        tk_field_fill_all(r);
        return 0;
    });
}

// Does not go through check, so a field whose buffer length is off is rebuilt to the right size
// here, while f_clear would refuse it with E_BUFFER_LENGTH.
int16_t f_clearall(Window window) {
    TkOp o(OP_F_CLEARALL);
    if (!tk_valid(window)) return tk_fail(E_NOT_WINDOW);
    for (FieldRec* f = window->fields; f; f = f->next)
        if (tk_field_valid(f)) tk_field_fill_all(f);
    return 0;
}
