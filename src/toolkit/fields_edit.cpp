// The field editor: f_process, painting, keys, mouse and the begin, end and validation calls.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "toolkit/events.h"
#include "toolkit/fields.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/field.h"
#include "toolkit/internal/region.h"
#include "toolkit/internal/reset.h"
#include "toolkit/internal/window.h"
#include "toolkit/screen.h"

// Runs the editing of one field in a window. f_process checks its arguments, paints prompt and
// mask and runs the begin call; then Editor::edit reads keys and mouse events until one ends the
// edit and the validation function lets it. Changes go straight into the field's buffer, one
// character per input position of the mask, and are repainted at once. Callbacks can destroy the
// field or window, so both are checked again before further use. The ending key is returned and
// kept in last_key, which influences where the next edit starts.
Uword tk_editkeys[kEditSlots] = {KEY_RIGHT,
                                 KEY_LEFT,
                                 KEY_DOWN,
                                 KEY_UP,
                                 KEY_BACKSPACE,
                                 KEY_DEL,
                                 KEY_INS,
                                 KEY_CTRL_PGUP,
                                 KEY_CTRL_PGDN,
                                 KEY_CTRL_RIGHT,
                                 KEY_CTRL_LEFT,
                                 KEY_END,
                                 KEY_HOME,
                                 KEY_TAB,
                                 KEY_SHIFT_TAB,
                                 KEY_CTRL_HOME,
                                 KEY_CTRL_END,
                                 KEY_ENTER,
                                 0,
                                 0};
// The last element must stay the 0 terminator: edit() searches up to end() - 1, so an empty list
// would break it and a list without the 0 would lose its last key.
std::vector<Uword> tk_termkeys = {KEY_ESC, 0};
F_Help tk_field_help = nullptr;
FieldRec* tk_field_current = nullptr;

namespace {

enum : int16_t { OP_F_PROCESS = 69 };

// Indexes into tk_editkeys, so the order here must match the table's. The table's last two slots
// have no name and fall to the default case of edit_key.
enum Slot {
    S_RIGHT,
    S_LEFT,
    S_DOWN,
    S_UP,
    S_BACKSPACE,
    S_DEL,
    S_INS,
    S_CPGUP,
    S_CPGDN,
    S_CRIGHT,
    S_CLEFT,
    S_END,
    S_HOME,
    S_TAB,
    S_BACKTAB,
    S_CHOME,
    S_CEND,
    S_ENTER,
};

// The key that ended the previous editing: arriving with Left or Ctrl-Left starts at the end.
Uword last_key = 0;

// The editing and ending keys as the program starts with them, for tk_reset.
struct EditKeys {
    Uword slots[kEditSlots];
};
// Must stay below tk_editkeys: objects in one source file are initialised in order of definition,
// and this one copies the table.
const EditKeys kStartEditKeys = [] {
    EditKeys k;
    std::copy(tk_editkeys, tk_editkeys + kEditSlots, k.slots);
    return k;
}();
// Copied during start-up like the table above, so it has to be defined after tk_termkeys.
const std::vector<Uword> kStartTermKeys = tk_termkeys;

// ASCII only, whatever the locale: accented characters above 127 are no letters here, and upper
// and lower leave them alone.
bool letter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool digit(int c) {
    return c >= '0' && c <= '9';
}
int upper(int c) {
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}
int lower(int c) {
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// The character a picture position stores for c, or -1 when it refuses it.
int admit_picture(char p, int c) {
    switch (p) {
    case '9':
        return digit(c) ? c : -1;
    case '#':
        return digit(c) || c == ' ' || c == '+' || c == '-' ? c : -1;
    case '.':
        return digit(c) || c == ' ' || c == '+' || c == '-' || c == '.' ? c : -1;
    case 'A':
        return letter(c) ? c : -1;
    case 'N':
        return letter(c) || digit(c) || c == ' ' ? c : -1;
    // These two demand a letter and then convert it, while '!' and 'u' below convert letters but
    // let every other character through: '7' is refused under 'U' and stored under 'u'.
    case '&':
    case 'U':
        return letter(c) ? upper(c) : -1;
    case '!':
    case 'u':
        return upper(c);
    case 'L':
        return letter(c) ? lower(c) : -1;
    case 'l':
        return lower(c);
    case 'Y':
        // Lower-case answers are stored as typed, not converted.
        return c == 'Y' || c == 'N' || c == 'y' || c == 'n' ? c : -1;
    case '*':
        return c == ' ' ? '*' : c;
    default:
        return c;
    }
}

bool admit_range(uint8_t range, int c) {
    // No class set means no restriction. Otherwise FR_PRINTABLE decides alone, and the remaining
    // flags add up: letters plus digits admits 'a' and '7' but not a space.
    if (range == 0) return c < 256;
    if (range & FR_PRINTABLE) return c >= 32 && c <= 126;
    return ((range & FR_LETTERS) && letter(c)) || ((range & FR_DIGITS) && digit(c)) ||
           ((range & FR_SPACE) && c == ' ') || ((range & FR_SIGNS) && (c == '+' || c == '-')) ||
           ((range & FR_POINT) && c == '.');
}

void beep() {
    std::fputc('\a', stdout);
    std::fflush(stdout);
}

// buffer[i] is shown at mask index pos[i], and the cursor k counts input positions, not columns.
// With mask "__.__", pos is {0, 1, 3, 4}, so buffer[2] appears in mask column 3. k stays within
// 0..n-1, which is why n must be at least 1.
struct Editor {
    FieldRec* f;
    WindowRec* w;
    int16_t col, row;
    int plen;
    std::vector<int> pos; // mask index of each input position
    int n;
    int k = 0;            // cursor: input position
    bool first = true;    // no key handled yet (start-clear)
    bool refused = false; // the latest key was refused and changed nothing
    bool right = false;   // right-aligned entry
    Mouse_State ms{};
    bool mouse_end = false; // editing ended with the event in ms
    bool offer = false;     // ... which the regions should still be offered

    char fill(int kk) const { return tk_field_fill(f, pos[size_t(kk)]); }

    void paint_mask() {
        const std::string shown = tk_field_shown(f);
        uint16_t cells[256];
        std::vector<uint16_t> big;
        uint16_t* c = cells;
        // Masks of up to 256 cells use the stack array; only longer ones allocate.
        if (shown.size() > 256) {
            big.resize(shown.size());
            c = big.data();
        }
        for (size_t i = 0; i < shown.size(); ++i)
            c[i] = tk_cell(uint8_t(shown[i]), f->dcolor);
        tk_put_cells(w, int16_t(col + plen), row, c, int16_t(shown.size()));
    }
    void paint_cell(int kk) {
        const char b = f->buffer[size_t(kk)];
        // Echo 0 paints a blank, 1 the character itself, and other values that character in place
        // of the real one.
        const uint8_t ch = uint8_t(f->echo == 0 ? ' ' : f->echo == 1 ? b : char(f->echo));
        const uint16_t cell = tk_cell(ch, f->dcolor);
        tk_put_cells(w, int16_t(col + plen + pos[size_t(kk)]), row, &cell, 1);
    }
    void place() { w_poscurs(w, int16_t(col + plen + pos[size_t(k)]), row); }

    // Asks the validation function (mode 0) whether editing may end with the key.
    bool may_end(Uword key) {
        // With a non-zero mode the function judges typed characters in character() instead, and
        // ending is always allowed.
        if (f->vmode != 0 || !f->validate) return true;
        // Bit 1 of the answer asks for a repaint because the content changed; bit 4 keeps the
        // field open.
        const int16_t r = f->validate(f, key);
        if (r & 1) paint_mask();
        return (r & 4) == 0;
    }

    // The last position gets its fill character: "ABCD" from 1 becomes "ACD" plus fill. From n - 1
    // the loop does nothing and only that position is cleared.
    void shift_left_from(int from) { // characters after `from` move over it
        for (int i = from; i < n - 1; ++i)
            f->buffer[size_t(i)] = f->buffer[size_t(i + 1)];
        f->buffer[size_t(n - 1)] = fill(n - 1);
    }
    // Drops the last character and fills on the left: with blanks as fill, "  12" becomes "   1".
    void shift_right_all() { // right-aligned deleting: everything one place right
        for (int i = n - 1; i > 0; --i)
            f->buffer[size_t(i)] = f->buffer[size_t(i - 1)];
        f->buffer[0] = fill(0);
    }

    // Skips the rest of the current word, then the blanks: in "AB CD" position 0 leads to 3.
    // Without a further word the cursor goes to the last position.
    int next_word() const {
        int j = k;
        while (j < n && f->buffer[size_t(j)] != ' ')
            ++j;
        while (j < n && f->buffer[size_t(j)] == ' ')
            ++j;
        return j < n ? j : n - 1;
    }
    int prev_word() const {
        // Starting one place to the left makes a cursor on the first letter of a word go to the
        // word before. From position 0 this gives -1, which the final max turns back into 0.
        int j = k - 1;
        while (j > 0 && f->buffer[size_t(j)] == ' ')
            --j;
        while (j > 0 && f->buffer[size_t(j - 1)] != ' ')
            --j;
        return std::max(j, 0);
    }

    // The punctuation jump; false when the key is no punctuation here.
    bool punctuation(int c) {
        // '_' marks input positions in the mask, so it can never count as punctuation.
        if (c <= 0 || c >= 256 || c == '_') return false;
        size_t j = f->mask.find(char(c), size_t(pos[size_t(k)]));
        if (j == std::string::npos) return false;
        if (f->startclear && first) {
            // A point typed first begins the new value too (".5" means 0.5).
            clear_for_new_value();
            // Clearing may have moved the cursor, so the mark is looked up again from the new
            // place.
            j = f->mask.find(char(c), size_t(pos[size_t(k)]));
            if (j == std::string::npos) return false;
        }
        // e becomes the last input position before the mark, after the first one behind it. With
        // no position behind the mark there is nowhere to jump, and the key is treated as an
        // ordinary character.
        int after = -1, e = -1;
        for (int i = 0; i < n; ++i) {
            if (pos[size_t(i)] < int(j))
                e = i;
            else if (after < 0)
                after = i;
        }
        if (after < 0 || e < k) return false;
        // The previous occurrence before the cursor bounds the group of typed characters.
        const size_t p = pos[size_t(k)] > 0 ? f->mask.rfind(char(c), size_t(pos[size_t(k)] - 1))
                                            : std::string::npos;
        int g = 0;
        if (p != std::string::npos)
            while (g < n && pos[size_t(g)] < int(p))
                ++g;
        // Typing "5" and then '.' in "__.__" gives k = 1, e = 1, g = 0 and s = 1: the 5 moves from
        // position 0 to 1, position 0 gets its fill, and the cursor lands on position 2, behind
        // the point.
        const int s = e - k + 1; // how far the typed characters move
        const std::string old = f->buffer;
        for (int i = k - 1; i >= g; --i)
            f->buffer[size_t(i + s)] = old[size_t(i)];
        for (int i = g; i < g + s && i <= e; ++i)
            f->buffer[size_t(i)] = fill(i);
        k = after;
        paint_mask();
        return true;
    }

    // Start-clear: the first admitted key replaces the whole content.
    void clear_for_new_value() {
        tk_field_fill_all(f);
        // What replaces the content starts where an edit starts, wherever a click that
        // began the edit put the cursor.
        k = f->justify == 0 ? 0 : start_position();
        first = false;
        paint_mask();
    }

    // The content stays untouched; the flag tells edit() to keep a pending start-clear alive.
    void refuse() {
        refused = true;
        if (ex_defaults.fbeeperr == 1) beep();
        if (ex_defaults.fhelperr && tk_field_help) tk_field_help(f->helpref);
    }

    // Handles a typed character; returns true when editing ends with it.
    bool character(Uword key) {
        // Codes above one byte that no earlier branch of edit() claimed cannot be stored in the
        // buffer.
        if (key >= 256) {
            refuse();
            return false;
        }
        int c = key;
        // A picture replaces the range check altogether and may change the character; the range
        // counts only while fcheck is on.
        if (f->has_picture)
            c = admit_picture(f->picture[size_t(pos[size_t(k)])], c);
        else if (ex_defaults.fcheck && !admit_range(f->range, c))
            c = -1;
        if (c < 0 || (right && f->buffer[0] != fill(0))) {
            refuse();
            return false;
        }
        // The function sees the character after the picture's conversion, so 'a' under 'U' arrives
        // as 'A'. Nothing is stored yet: bit 2 of the answer admits the character, bit 1 asks for
        // a repaint.
        if (f->vmode != 0 && f->validate) {
            const int16_t r = f->validate(f, Uword(c));
            if (r & 1) paint_mask();
            if ((r & 2) == 0) {
                refused = (r & 1) == 0; // turned down without touching the content
                return false;
            }
        }
        // Clearing waits until the character has passed every check, so a refused one cannot wipe
        // the old value.
        if (f->startclear && first) clear_for_new_value();
        if (right) {
            // Digits enter at the right as on a calculator: "  12" and '3' give " 123". What is
            // shifted out at the left is only fill, as a full field was refused above.
            for (int i = 0; i < n - 1; ++i)
                f->buffer[size_t(i)] = f->buffer[size_t(i + 1)];
            f->buffer[size_t(n - 1)] = char(c);
            paint_mask();
            // Right-aligned entry leaves the field once it is full.
            return f->buffer[0] != fill(0) && !f->retflag;
        }
        // Inserting pushes the character in the last position out. Every later cell moves, so the
        // whole mask is repainted, while overtyping needs one cell.
        if (ex_insert) {
            for (int i = n - 1; i > k; --i)
                f->buffer[size_t(i)] = f->buffer[size_t(i - 1)];
            f->buffer[size_t(k)] = char(c);
            paint_mask();
        } else {
            f->buffer[size_t(k)] = char(c);
            paint_cell(k);
        }
        // With retflag set the cursor stays on the last position and further characters go there.
        if (k == n - 1) return !f->retflag;
        ++k;
        return false;
    }

    // Mouse event while editing; returns true when editing ends with it.
    bool mouse(Uword code) {
        // Bits 4 to 7 tell the kind of event, the low three the buttons. A selbutton of 0 accepts
        // any button.
        const Uword kind = code & 0xF0, bit = code & 7;
        if (kind != 0x10 && kind != 0x80) return false;
        const Uword sel = ex_defaults.selbutton;
        if (sel != 0 && (bit & sel) == 0) return false;
        if (ms.window == w) {
            const int width = plen + int(f->mask.size());
            if (ms.row == row && ms.col >= col && ms.col < col + width) {
                if (!right) {
                    // The cursor goes to the first input position at or right of the click. In
                    // "__.__" a click on the point (m = 2) gives position 2; a click on the prompt
                    // makes m negative and gives 0; one behind the last position gives n - 1.
                    const int m = ms.col - col - plen;
                    int to = n - 1;
                    for (int i = 0; i < n; ++i)
                        if (pos[size_t(i)] >= m) {
                            to = i;
                            break;
                        }
                    k = to;
                }
                return false;
            }
            // A click elsewhere in the same window ends the edit, but the regions get it from
            // f_process only after may_end() has agreed.
            offer = true;
            return true;
        }
        // For a sub-window the regions are asked at once. If a handler took the event, editing
        // goes on; if not, the edit ends with offer still false, so the event is not offered
        // twice.
        if (ms.window && tk_within(ms.window, w)) {
            if (tk_region_offer(&ms)) return false;
            return true;
        }
        return kind == 0x10 && ex_defaults.mclickexit;
    }

    void autoscroll() {
        if (!ex_fautoscroll) return;
        const ViewRec* v = w->view;
        int hs = v->hscroll, vs = v->vscroll;
        // The right end comes first and the start last, so the start wins when the field is wider
        // than the view. With a view of 20 columns unscrolled and a field in columns 15 to 24, hs
        // becomes 5.
        for (int c : {col + plen + int(f->mask.size()) - 1, int(col)}) {
            if (c < hs) hs = c;
            if (c >= hs + v->vwidth) hs = c - v->vwidth + 1;
        }
        if (row < vs) vs = row;
        if (row >= vs + v->vheight) vs = row - v->vheight + 1;
        if (hs != v->hscroll || vs != v->vscroll) w_viewscroll(w, int16_t(hs), int16_t(vs));
    }

    int start_position() const {
        const Uword j = f->justify;
        if (j == FJ_RIGHT) return n - 1;
        if ((last_key == KEY_LEFT || last_key == KEY_CTRL_LEFT) && j == 0) return n - 1;
        // Starts on the last input position before the first such character in the mask: '.' in
        // "__.__" gives 1. It is 0 when the character is missing or nothing precedes it.
        if ((j & 0xF000) == FJ_BEFORE_CHAR) {
            const size_t at = f->mask.find(char(j & 0xFF));
            int kk = 0;
            if (at != std::string::npos)
                for (int i = 0; i < n; ++i)
                    if (pos[size_t(i)] < int(at)) kk = i;
            return kk;
        }
        // The low 12 bits are a mask index, not an input position: 2 in "__.__" gives position 2,
        // which is mask column 3.
        if ((j & 0xF000) == FJ_OFFSET) {
            const int m = j & 0xFFF;
            for (int i = 0; i < n; ++i)
                if (pos[size_t(i)] >= m) return i;
            return n - 1;
        }
        return 0;
    }

    Uword edit() {
        right = f->justify == FJ_RIGHT;
        autoscroll();
        k = start_position();
        for (;;) {
            place();
            const Uword key = s_getclick(&ms);
            if (!tk_field_valid(f) || !tk_valid(w)) return key; // a handler took them away
            bool end = false;
            refused = false;
            int slot = -1;
            // Termination keys are tested first, so one that also stands in the edit-key table
            // ends the edit. The search leaves out the closing 0.
            if (std::find(tk_termkeys.begin(), tk_termkeys.end() - 1, key) !=
                tk_termkeys.end() - 1) {
                end = true;
            } else if (key == KEY_ENTER) {
                end = true;
            } else if ((slot = int(std::find(tk_editkeys, tk_editkeys + kEditSlots, key) -
                                   tk_editkeys)) < kEditSlots &&
                       key != 0) {
                end = edit_key(slot);
            } else if (key >= EV_FIRST) {
                end = mouse(key);
                if (end) mouse_end = true;
            } else if (key == ex_defaults.hkey) {
                if (tk_field_help) tk_field_help(f->helpref);
            } else if (!(key < 256 && punctuation(key))) {
                // Punctuation is tried first, so '.' jumps when the mask has a point ahead and is
                // otherwise typed like any character.
                end = character(key);
            }
            // A refused key leaves the content as it was, so the next one still replaces it
            // ("-5" in a field without signs gives 5, not 5 typed over the old digits).
            if (key < EV_FIRST && !refused) first = false;
            if (end) {
                if (may_end(key)) return key;
                // Without this reset a later ending by key would make f_process pass on an old
                // mouse event.
                mouse_end = offer = false; // kept open: the event is dropped
            }
        }
    }

    // Returns true when the key ends editing.
    bool edit_key(int slot) {
        switch (slot) {
        case S_RIGHT:
            // Moving past either end leaves the field. Right-aligned entry has no movable cursor,
            // so there Left and Right end it at once.
            if (right || k == n - 1) return true;
            ++k;
            return false;
        case S_LEFT:
            if (right || k == 0) return true;
            --k;
            return false;
        case S_DOWN:
        case S_UP:
        case S_CPGUP:
        case S_CPGDN:
        case S_TAB:
        case S_BACKTAB:
        case S_ENTER:
            return true;
        case S_BACKSPACE:
            if (right)
                shift_right_all();
            else if (k > 0)
                shift_left_from(--k);
            else
                return false;
            paint_mask();
            return false;
        case S_DEL:
            if (right)
                shift_right_all();
            else
                shift_left_from(k);
            paint_mask();
            return false;
        case S_INS:
            // The mode is global and so carries over to the fields edited later.
            ex_insert = !ex_insert;
            shape();
            return false;
        case S_CRIGHT:
            if (!right) k = next_word();
            return false;
        case S_CLEFT:
            if (!right) k = prev_word();
            return false;
        case S_END:
            k = n - 1;
            return false;
        case S_HOME:
            if (!right) k = 0;
            return false;
        case S_CHOME:
            tk_field_fill_all(f);
            if (!right) k = 0;
            paint_mask();
            return false;
        case S_CEND:
            // Clears from the cursor to the end, but a right-aligned field as a whole, because its
            // cursor stays at the right edge.
            for (int i = right ? 0 : k; i < n; ++i)
                f->buffer[size_t(i)] = fill(i);
            paint_mask();
            return false;
        default:
            return false;
        }
    }

    // The view's own cursor shape, taken by f_process before editing. It serves for overtyping and
    // is put back at the end.
    uint8_t shape_first = 0, shape_last = 0;
    void shape() {
        ViewRec* v = w->view;
        if (f->echo == 0) {
            v->curfirst = 0x20; // no cursor for a secret entry that shows nothing
        } else if (ex_insert) {
            // Insert mode shows a taller cursor, whose lines depend on the font height in graphics
            // mode and on the display type in text mode.
            if (ex_gmode && ex_font) {
                v->curfirst = 1;
                v->curlast = uint8_t(ex_font->height - 1);
            } else if (ex_display == 2 || ex_vmode == 7) {
                v->curfirst = 5;
                v->curlast = 12;
            } else {
                v->curfirst = 3;
                v->curlast = 7;
            }
        } else {
            v->curfirst = shape_first;
            v->curlast = shape_last;
        }
        tk_cursor_update();
    }
};

} // namespace

void tk_reset_field_editor() {
    std::copy(kStartEditKeys.slots, kStartEditKeys.slots + kEditSlots, tk_editkeys);
    tk_termkeys = kStartTermKeys;
    tk_field_help = nullptr;
    tk_field_current = nullptr;
    last_key = 0;
}

// Returns the key that ended the edit, 0 for a protected field, or the result of tk_fail when a
// check fails. Those checks come before any painting or callback.
int f_process(Window window, int16_t column, int16_t row, Field field) {
    TkOp op(OP_F_PROCESS);
    if (!tk_field_valid(field)) return tk_fail(E_NOT_REGISTERED);
    if (!tk_valid(window)) return tk_fail(E_NOT_WINDOW);
    std::vector<int> pos = tk_field_inputs(field);
    // The editor indexes the buffer by input position without further checks, so the lengths must
    // agree, and a mask without input positions would make n - 1 negative.
    if (field->buffer.size() != pos.size() || pos.empty()) return tk_fail(E_BUFFER_LENGTH);
    const ViewRec* v = window->view;
    const int width = int(field->prompt.size() + field->mask.size());
    // The field must fit the window's buffer, not its view; autoscroll() brings it into view. In a
    // buffer 80 wide, a field of 10 cells can start at column 70 at most.
    if (row < 0 || row >= v->bheight || column < 0 || column + width > v->bwidth)
        return tk_fail(E_FIELD_FIT);

    Editor e{field, window, column, row, int(field->prompt.size()), std::move(pos), 0};
    // Set afterwards because pos has been moved into the editor; the 0 above only holds the place.
    e.n = int(e.pos.size());
    e.shape_first = v->curfirst;
    e.shape_last = v->curlast;

    tk_put_text(window, column, row, field->prompt.c_str(), field->pcolor);
    e.paint_mask();
    // Saved and put back at the end, so a callback that runs f_process on another field leaves
    // this one current again.
    FieldRec* outer = tk_field_current;
    tk_field_current = field;
    WindowRec* owner = ex_cursor_owner;
    // A begin call that returns 1 has changed the field, so it is painted again, provided field
    // and window still exist.
    if (field->begin && field->begin(field) == 1 && tk_field_valid(field) && tk_valid(window)) {
        tk_put_text(window, column, row, field->prompt.c_str(), field->pcolor);
        e.paint_mask();
    }
    Uword key = 0;
    if (tk_field_valid(field) && tk_valid(window)) {
        w_poscurs(window, int16_t(column + e.plen + e.pos[0]), row);
        tk_set_cursor_owner(window);
        e.shape();
        // A protected field is shown and gets its begin and end calls, but no key is read and key
        // stays 0.
        if (!field->protect) key = e.edit();
    }
    // The event that ended the edit is not lost: unless a region handler takes it, it goes back
    // into the queue for the caller. Those handlers may destroy the field, hence the new check
    // below.
    if (e.mouse_end) {
        const bool taken = e.offer && !tk_field_defer_regions && tk_region_offer(&e.ms);
        if (!taken) s_ungetkey(&e.ms);
    }
    if (tk_field_valid(field) && tk_valid(window)) {
        if (field->end && field->end(field) == 1 && tk_field_valid(field) && tk_valid(window))
            e.paint_mask();
        window->view->curfirst = e.shape_first;
        window->view->curlast = e.shape_last;
    }
    tk_set_cursor_owner(owner);
    tk_field_current = outer;
    last_key = key;
    // Callbacks and the toolkit calls made on the way can set their own operation number, so this
    // one is restored before returning.
    ex_libfunc = OP_F_PROCESS;
    return (tk_field_valid(field) && field->protect) ? 0 : key;
}
