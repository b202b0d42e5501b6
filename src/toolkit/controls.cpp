// Controls: buttons, check boxes, radio buttons and field controls.
#include "toolkit/controls.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/mouse.h"
#include "toolkit/internal/control.h"
#include "toolkit/internal/display.h"
#include "toolkit/internal/field.h"
#include "toolkit/internal/region.h"
#include "toolkit/internal/reset.h"

namespace {

// Operation numbers, given to TkOp directly or through with_control when a call begins. From
// OP_C_DRAW on they simply count up from 360, so a new one belongs at the end.
enum : int16_t {
    OP_C_ADD_BUTTON = 129,
    OP_C_DELETE = 130,
    OP_C_CHANGE = 132,
    OP_C_READ = 133,
    OP_C_ADD_CHECKBOX = 138,
    OP_C_ADD_RADIO = 139,
    OP_C_ADD_FIELD = 176,
    OP_C_GET_FIELD = 177,
    OP_C_DRAW = 360,
    OP_C_MOVE,
    OP_C_GETCONTROL,
    OP_C_SETHANDLER,
    OP_C_USERDRAW,
    OP_C_CALL,
    OP_C_GET_TEXTPTR,
    OP_C_BUTTON_WIDTH,
};

// Colour roles (index into ControlRec::color).
enum { B_NORMAL, B_SELECT, B_FOCUS, B_SFOCUS, B_HIGHLIGHT, B_SHADOW, GRAY = 6, UNDER = 15 };
// Roles of check boxes and radio buttons, then of field controls. They index the same color array
// as the button roles, so what an index means depends on the control's kind; GRAY and UNDER lie
// past all three sets and are shared.
enum { K_LABEL, K_HOTKEY, K_FOCUS, K_MARK, K_MARKFOCUS };
enum { F_PROMPT, F_DATA, F_PFOCUS, F_DFOCUS, F_PSELECT, F_DSELECT };
// Word roles (ControlRec::words, items 35..42).
enum { W_FLAGS, W_HKSTART, W_HKEND, W_BOX, W_BOXFOCUS, W_HKLINE, W_GROUP };

// Either bit of a mask is enough. The masks hold for buttons only: on a check box 0x100 puts the
// box before the label and 0x400 leaves the mark alone, and on a field 0x100 asks for the frame.
constexpr Uword kFrame = 0x400 | 0x1000, kShadow = 0x100 | 0x200;

// The addresses of the controls that exist, entered by place and taken out by destroy. Being a
// local static, the set is built on first use.
std::unordered_set<const ControlRec*>& registry() {
    static std::unordered_set<const ControlRec*> r;
    return r;
}

// The address is looked up before anything is read through it, so a handle to a deleted control is
// refused without touching its memory. User functions and handlers may delete the control they are
// called for, which is why this is asked again after such calls.
bool valid(const ControlRec* c) {
    return c && registry().count(c) && tk_valid(c->window);
}

Uword flags_of(const ControlRec* c) {
    return c->words[W_FLAGS];
}

// ---------------------------------------------------------------- labels

struct Label {
    std::string text;                 // without marks
    int line = 0, start = 0, end = 0; // highlighted part: line, [start, end)
    std::vector<std::string> lines;
    // Length of the longest line in characters, marks left out.
    int width = 0;
};

// A closing mark follows on the same line (doubled marks are characters, not marks).
bool closes_later(const char* s, char mark) {
    // Looks no further than the current line. With '~' as the mark, "ab~c" closes, while "a~~b"
    // does not, because the pair is stepped over as one character.
    for (; *s && *s != '\n'; ++s) {
        if (*s != mark) continue;
        if (s[1] == mark) {
            ++s;
            continue;
        }
        return true;
    }
    return false;
}

// Splits a label into lines, takes the marks out and finds the highlighted part. Only the first
// single mark can open one; later ones are just dropped. With '~' as the mark, "~S~ave" gives
// "Save" with start 0 and end 1, "E~xit" gives "Exit" with start 1 and end 2, and "a~~b" gives
// "a~b" with nothing highlighted.
Label parse_label(const char* in) {
    Label l;
    // Only the low byte of the setting counts. A mark of 0 switches marking off, and every
    // character is then taken as it is.
    const char mark = char(ex_defaults.hotkeycode & 0xFF);
    bool open = false, found = false;
    int line = 0, col = 0;
    std::string cur;
    for (const char* s = in ? in : ""; *s; ++s) {
        const char c = *s;
        if (c == '\n') {
            if (open) {
                l.end = col;
                open = false;
            }
            l.lines.push_back(cur);
            cur.clear();
            l.text += '\n';
            ++line;
            col = 0;
            continue;
        }
        if (mark && c == mark) {
            if (s[1] == mark) {
                cur += mark;
                l.text += mark;
                ++col;
                ++s;
                continue;
            }
            if (open) {
                l.end = col;
                open = false;
            } else if (!found) {
                found = true;
                l.line = line;
                l.start = col;
                if (closes_later(s + 1, mark))
                    open = true;
                else
                    l.end = col + 1; // never closed: the one character after it
            }
            continue;
        }
        cur += c;
        l.text += c;
        ++col;
    }
    if (open) l.end = col;
    // The last line has no newline behind it and is added here. An empty or null label therefore
    // still yields one empty line, and a button made from it still has a label row.
    l.lines.push_back(cur);
    for (const std::string& s : l.lines)
        l.width = std::max(l.width, int(s.size()));
    if (!found) l.line = l.start = l.end = 0;
    return l;
}

// ---------------------------------------------------------------- drawing helpers

// Rows past the buffer (a button's clipped shadow row) are not drawn.
bool below_buffer(const ControlRec* c, int row) {
    return row >= c->window->view->bheight;
}

void put(ControlRec* c, int col, int row, uint8_t ch, uint8_t attr) {
    if (below_buffer(c, row)) return;
    const uint16_t cell = tk_cell(ch, attr);
    tk_put_cells(c->window, int16_t(col), int16_t(row), &cell, 1);
}

void put_text(ControlRec* c, int col, int row, const std::string& s, uint8_t attr) {
    if (below_buffer(c, row)) return;
    std::vector<uint16_t> cells(s.size());
    for (size_t i = 0; i < s.size(); ++i)
        cells[i] = tk_cell(uint8_t(s[i]), attr);
    if (!cells.empty())
        tk_put_cells(c->window, int16_t(col), int16_t(row), cells.data(), int16_t(cells.size()));
}

// Puts back what remember_under saved. When the saved cells do not match the control's present
// size, for instance because there was no memory for them, every row is filled with the single
// top-left cell kept in glyph[7] and color[UNDER].
void erase(ControlRec* c) {
    const uint16_t cell = tk_cell(uint8_t(c->glyph[7]), c->color[UNDER]);
    const size_t w = size_t(std::max<int16_t>(c->width, 0));
    std::vector<uint16_t> cells(w, cell);
    if (cells.empty()) return;
    const bool each = c->under.size() == w * size_t(std::max<int16_t>(c->height, 0));
    for (int r = 0; r < c->height && !below_buffer(c, c->row + r); ++r) {
        const uint16_t* row = each ? c->under.data() + size_t(r) * w : cells.data();
        tk_put_cells(c->window, c->col, int16_t(c->row + r), row, c->width);
    }
}

// Keeps the cells the control is about to cover (within the buffer).
void remember_under(ControlRec* c) {
    const ViewRec* v = c->window->view;
    const size_t w = size_t(std::max<int16_t>(c->width, 0)),
                 h = size_t(std::max<int16_t>(c->height, 0));
    // Every entry starts as the top-left cell, so that those falling outside the buffer, such as a
    // clipped shadow row, hold something too. This has to run before the control is drawn, or the
    // control's own cells would be saved as its background.
    c->under.assign(w * h, c->window->buffer[size_t(c->row) * size_t(v->bwidth) + size_t(c->col)]);
    for (size_t r = 0; r < h && c->row + int(r) < v->bheight; ++r)
        for (size_t x = 0; x < w && c->col + int(x) < v->bwidth; ++x)
            c->under[r * w + x] =
                c->window->buffer[size_t(c->row + int(r)) * size_t(v->bwidth) + size_t(c->col) + x];
}

// Touching is not overlapping: a control at column 5 with width 5 ends at column 9, and against a
// neighbour at column 10 the test 10 < 10 fails.
bool overlap(const ControlRec* a, const ControlRec* b) {
    return a->col < b->col + b->width && b->col < a->col + a->width &&
           a->row < b->row + b->height && b->row < a->row + a->height;
}

// A box of the given type: 0 single lines, 0x0F00 double lines, else that character.
void draw_box(ControlRec* c, int left, int top, int w, int h, Uword type, uint8_t attr) {
    // Anything smaller has no room for four separate corners.
    if (w < 2 || h < 2) return;
    const BoxGlyphs g = box_glyphs(type);
    const int right = left + w - 1, bottom = top + h - 1;
    put(c, left, top, g.tl, attr);
    put(c, right, top, g.tr, attr);
    put(c, left, bottom, g.bl, attr);
    put(c, right, bottom, g.br, attr);
    for (int x = left + 1; x < right; ++x) {
        put(c, x, top, g.hz, attr);
        put(c, x, bottom, g.hz, attr);
    }
    for (int y = top + 1; y < bottom; ++y) {
        put(c, left, y, g.vt, attr);
        put(c, right, y, g.vt, attr);
    }
}

// ---------------------------------------------------------------- buttons

struct ButtonShape {
    bool frame, shadow, shadow_left;
    int body_x; // body (frame and face) offset inside the control
    int bw, bh; // body size
    int lw, lh; // label size
};

// Works the inner sizes back from the control's outer size. A one-line label "OK" with frame and
// shadow makes a control 5 wide and 4 high: without the shadow the body is 4 by 3, and without the
// frame the label area is 2 by 1.
ButtonShape button_shape(const ControlRec* c) {
    const Uword f = flags_of(c);
    ButtonShape s{};
    s.frame = (f & kFrame) != 0;
    s.shadow = (f & kShadow) != 0;
    // The shadow falls to the left only when 0x100 stands alone; with 0x200 or 0x1000 beside it,
    // it falls to the right.
    s.shadow_left = s.shadow && (f & 0x100) && !(f & (0x200 | 0x1000));
    s.body_x = s.shadow_left ? 1 : 0;
    s.bw = c->width - (s.shadow ? 1 : 0);
    s.bh = c->height - (s.shadow ? 1 : 0);
    s.lw = s.bw - (s.frame ? 2 : 0);
    s.lh = s.bh - (s.frame ? 2 : 0);
    return s;
}

void draw_button(ControlRec* c) {
    const ButtonShape s = button_shape(c);
    const Uword f = flags_of(c);
    // Every drawing starts from the background. A pushed-in face moves one column and loses its
    // shadow, so cells of the previous look would otherwise stay on the screen.
    erase(c);
    // The order of the tests decides: disabled wins over pressed and focused. The frame does not
    // follow this colour; it stays in the normal one, or gray when disabled, and shows the focus
    // by its line type.
    uint8_t face = c->color[B_NORMAL];
    if (c->disabled)
        face = c->color[GRAY];
    else if (c->pressed && c->focus)
        face = c->color[B_SFOCUS];
    else if (c->pressed)
        face = c->color[B_SELECT];
    else if (c->focus)
        face = c->color[B_FOCUS];
    const uint8_t hot = c->disabled ? face : c->color[B_HIGHLIGHT];
    // A pushed-in face moves onto the shadow's column: one to the right, or one to the left when
    // the shadow is there. A button without a shadow stays where it is and changes colour only.
    const int shift = (c->pressed && s.shadow) ? (s.shadow_left ? -1 : 1) : 0;
    const int bx = c->col + s.body_x + shift, by = c->row;
    if (s.frame)
        draw_box(c, bx, by, s.bw, s.bh, c->focus ? c->words[W_BOXFOCUS] : c->words[W_BOX],
                 c->disabled ? c->color[GRAY] : c->color[B_NORMAL]);
    // Lines of the label (split again from the stored text).
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        const size_t nl = c->label.find('\n', from);
        lines.push_back(
            c->label.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    const int lx = bx + (s.frame ? 1 : 0), ly = by + (s.frame ? 1 : 0);
    for (int i = 0; i < s.lh && i < int(lines.size()); ++i) {
        const std::string& t = lines[size_t(i)];
        // 0x2000 puts the text at the left and 0x4000 at the right, with the left winning if both
        // are set; otherwise it is centred and an odd spare cell goes to the right. A text of 4 in
        // a label area 7 wide has 3 spare cells and starts at offset 1.
        const int extra = std::max(0, s.lw - int(t.size()));
        const int pad = (f & 0x2000) ? 0 : (f & 0x4000) ? extra : extra / 2;
        std::string row(size_t(std::max(s.lw, 0)), ' ');
        for (size_t j = 0; j < t.size() && pad + int(j) < s.lw; ++j)
            row[size_t(pad) + j] = t[j];
        put_text(c, lx, ly + i, row, face);
        // The highlighted part is painted over the row just written. Its positions count from the
        // start of the text, so the padding has to be added to them.
        if (i == c->words[W_HKLINE] && c->words[W_HKEND] > c->words[W_HKSTART])
            for (int j = c->words[W_HKSTART]; j < c->words[W_HKEND] && pad + j < s.lw; ++j)
                put(c, lx + pad + j, ly + i, uint8_t(row[size_t(pad + j)]), hot);
    }
    // The side has its own glyph in the top row. The bottom row has the body's width but is set
    // one column over for a right-hand shadow, so that it meets the foot of the side; put drops it
    // when it lies below the buffer.
    if (s.shadow && !c->pressed) {
        const uint8_t sh = c->color[B_SHADOW];
        const int sx = s.shadow_left ? c->col : c->col + s.bw;
        for (int y = 0; y < s.bh; ++y)
            put(c, sx, c->row + y, uint8_t(y == 0 ? c->glyph[0] : c->glyph[1]), sh);
        const int x0 = s.shadow_left ? c->col : c->col + 1;
        for (int x = x0; x < x0 + s.bw; ++x)
            put(c, x, c->row + s.bh, uint8_t(c->glyph[2]), sh);
    }
}

// ---------------------------------------------------------------- check boxes and radios

void draw_check(ControlRec* c) {
    // The box takes three cells and the label follows without a gap. "Run" at column 10 is 6 wide:
    // with 0x100 the box covers 10 to 12 and the text starts at 13, without it the text starts at
    // 10 and the box covers 13 to 15.
    const bool box_first = (flags_of(c) & 0x100) != 0;
    const uint8_t gray = c->color[GRAY];
    const uint8_t label = c->disabled ? gray : c->focus ? c->color[K_FOCUS] : c->color[K_LABEL];
    const uint8_t mark = c->disabled ? gray : c->focus ? c->color[K_FOCUS] : c->color[K_MARK];
    const uint8_t bracket = c->disabled ? gray : c->color[K_LABEL];
    const uint8_t hot = c->disabled ? gray : c->color[K_HOTKEY];
    const int bx = box_first ? c->col : c->col + c->width - 3;
    const int lx = box_first ? c->col + 3 : c->col;
    put(c, bx, c->row, uint8_t(c->glyph[2]), bracket);
    put(c, bx + 1, c->row, uint8_t(c->marked ? c->glyph[1] : c->glyph[0]), mark);
    put(c, bx + 2, c->row, uint8_t(c->glyph[3]), bracket);
    put_text(c, lx, c->row, c->label, label);
    // A single mark at the very end of a label gives a highlight that ends one past the text,
    // hence the test against the label's size.
    if (c->words[W_HKEND] > c->words[W_HKSTART])
        for (int j = c->words[W_HKSTART]; j < c->words[W_HKEND] && j < int(c->label.size()); ++j)
            put(c, lx + j, c->row, uint8_t(c->label[size_t(j)]), hot);
}

// ---------------------------------------------------------------- field controls

bool framed_field(const ControlRec* c) {
    return (flags_of(c) & 0x100) != 0;
}

void draw_fieldctl(ControlRec* c) {
    // The field is a record of its own, so it is checked separately from the control; without it
    // there is nothing to draw.
    if (!tk_field_valid(c->field)) return;
    uint8_t p = c->color[F_PROMPT], d = c->color[F_DATA];
    if (c->disabled)
        p = d = c->color[GRAY];
    else if (c->pressed)
        p = c->color[F_PSELECT], d = c->color[F_DSELECT];
    else if (c->focus)
        p = c->color[F_PFOCUS], d = c->color[F_DFOCUS];
    // A frame moves the contents one column in and one row down. The data follow directly after
    // the prompt.
    const int in = framed_field(c) ? 1 : 0;
    if (in)
        draw_box(c, c->col, c->row, c->width, c->height,
                 c->focus ? c->words[W_BOXFOCUS] : c->words[W_BOX], p);
    put_text(c, c->col + in, c->row + in, c->field->prompt, p);
    put_text(c, c->col + in + int(c->field->prompt.size()), c->row + in, tk_field_shown(c->field),
             d);
}

void draw_one(ControlRec* c) {
    // A function set with c_userdraw replaces the standard drawing entirely, so it must show the
    // pressed, focused and disabled states itself.
    if (c->draw) {
        c->draw(c);
        return;
    }
    switch (c->kind) {
    case C_BUTTON:
        draw_button(c);
        break;
    case C_CHECKBOX:
    case C_RADIO:
        draw_check(c);
        break;
    case C_FIELD:
        draw_fieldctl(c);
        break;
    default:
        break;
    }
}

// Controls placed later lie above earlier ones where they meet (a row of buttons, each
// frame over its left neighbour's shadow): those are drawn again after this one, oldest
// first and each with what lies above it in turn, so drawing one never paints over another.
void draw(ControlRec* c) {
    draw_one(c);
    std::vector<ControlRec*> above;
    // New controls go to the head of the list, so those met before c are the younger ones. They
    // are gathered youngest first and drawn in reverse. Each nested call looks only at controls
    // nearer the head, which is why the recursion ends.
    for (ControlRec* o = c->window->controls; o && o != c; o = o->next)
        if (overlap(o, c)) above.push_back(o);
    // A drawing function may have deleted a control since the list was gathered.
    for (auto it = above.rbegin(); it != above.rend(); ++it)
        if (valid(*it)) draw(*it);
}

// ---------------------------------------------------------------- activation

void post(ControlRec* c, const Mouse_State* event) {
    // The event is copied, so the caller's own is left unchanged. An activation without the mouse
    // sends an otherwise blank state carrying the control's window and an x of -1.
    Mouse_State s = event ? *event : Mouse_State{};
    if (!event) {
        s.window = c->window;
        s.x = -1;
    }
    s.control = c;
    s_send_message(c->code, &s);
}

bool pointer_over(const ControlRec* c) {
    int x = 0, y = 0;
    tk_pointer(&x, &y, nullptr);
    // With a null window and cells of -1 to begin with, the test below fails if tk_locate fills in
    // nothing.
    Window w = nullptr;
    int16_t col = -1, row = -1;
    tk_locate(x, y, &w, &col, &row);
    return w == c->window && col >= c->col && col < c->col + c->width && row >= c->row &&
           row < c->row + c->height;
}

// Follows the mouse while the button is held; true when it is released over the control.
// With `show`, the control is drawn pushed in while the pointer is over it.
// A shadowed button's face moves one column towards its shadow when pushed in, and the
// pointer goes with it. It comes back with the face on the release; a face that pops out
// because the pointer left does not pull the pointer back (that would push it in again).
void nudge(const ControlRec* c, int dir) {
    if (c->kind != C_BUTTON || !(flags_of(c) & kShadow)) return;
    const ButtonShape s = button_shape(c);
    int x = 0, y = 0;
    tk_pointer(&x, &y, nullptr);
    // dir is 1 when the face goes in and -1 when it comes back. For a left-hand shadow the sign
    // turns round, so pushing in moves the pointer one cell to the left.
    pc::mouse_set_pos(x + dir * (s.shadow_left ? -1 : 1) * tk_cellw(), y);
}

// The button is looked at before the pointer, and the answer is where the pointer stood on the
// pass that found the button up. The look changes only when the pointer crosses the control's
// edge, so waiting over it causes no redrawing.
bool track(ControlRec* c, int bit, bool show) {
    bool over = false;
    for (;;) {
        int buttons = 0;
        tk_pointer(nullptr, nullptr, &buttons);
        over = pointer_over(c);
        if (show && (over ? 1 : 0) != c->pressed) {
            c->pressed = over;
            if (over) nudge(c, 1);
            draw(c);
        }
        if (!(buttons & bit)) break;
        tk_wait(-1);
        // The control may have been deleted during the wait. The false result then keeps the
        // callers from using it.
        if (!valid(c)) return false;
    }
    // over was settled before the pointer is moved back here, so popping the face out cannot
    // change the answer.
    if (show && c->pressed) {
        c->pressed = 0;
        nudge(c, -1);
        draw(c);
    }
    return over;
}

// Takes the mark from the other radio buttons in the window that have c's group number. Their
// variables are set to 0 even if they were not marked, so code that stores c's own mark does it
// after this call; otherwise a variable shared by the group would end as 0.
void unmark_group(ControlRec* c) {
    for (ControlRec* o = c->window->controls; o; o = o->next) {
        if (o == c || o->kind != C_RADIO || o->words[W_GROUP] != c->words[W_GROUP]) continue;
        if (o->marked) {
            o->marked = 0;
            draw(o);
        }
        if (o->variable) *o->variable = 0;
    }
}

// The steps run in a fixed order: the user function, which can refuse by returning -1, then the
// message, the change of mark, the drawing, the user function again with -1, and last the
// variable. During both user calls the variable therefore still holds its old value.
void activate_check(ControlRec* c, const Mouse_State* event) {
    if (c->disabled) return;
    if (c->user && c->user(c, c->code) == -1) return;
    if (!valid(c)) return;
    // A mouse click on a control with code 0 posts nothing, while an activation without the mouse
    // posts even then.
    if (!event || c->code != 0) post(c, event);
    // With 0x400 the mark is left for the program to change. Otherwise a check box flips, while a
    // radio button is only ever switched on here and goes off when another of its group is
    // activated.
    if (!(flags_of(c) & 0x400)) {
        if (c->kind == C_CHECKBOX) {
            c->marked = !c->marked;
        } else {
            c->marked = 1;
            unmark_group(c);
        }
    }
    draw(c);
    if (c->user) c->user(c, -1);
    if (valid(c) && c->variable) *c->variable = c->marked;
}

// The keys that end the editing of a field control. f_termkeys is given no count, so the closing 0
// marks the end.
const Uword kFieldTerm[] = {KEY_ESC, KEY_TAB,  KEY_SHIFT_TAB, KEY_UP,    KEY_DOWN, KEY_HOME,
                            KEY_END, KEY_PGUP, KEY_PGDN,      KEY_ENTER, 0};

std::vector<const ControlRec*> editing; // field controls being edited (never re-entered)

// Runs the field editor in place and returns when it ends. The terminating keys, the region
// setting and the field's colours are borrowed for the edit and put back afterwards, whichever key
// ended it.
void activate_field(ControlRec* c, Mouse_State* press) {
    if (c->disabled || !tk_field_valid(c->field) ||
        std::find(editing.begin(), editing.end(), c) != editing.end()) {
        // A control already being edited keeps its pressed state; the outer call clears it once
        // the editor returns.
        if (c->disabled) c->pressed = 0;
        return;
    }
    FieldRec* f = c->field;
    WindowRec* w = c->window;
    if (press) {
        // Put the press back so the editor places the cursor where the user clicked, unless
        // it fell on the frame.
        const bool on_frame =
            framed_field(c) && (press->col == c->col || press->col == c->col + c->width - 1 ||
                                press->row == c->row || press->row == c->row + c->height - 1);
        // A protected field is not edited and would leave the press in the queue, where it
        // would activate the field again and again.
        if (!on_frame && !f->protect) s_ungetkey(press);
    }
    c->pressed = 1;
    draw(c);
    // The user function is called with the code before the edit and with -1 after it, though not
    // after Esc. Its result is ignored here, so unlike with a check box it cannot refuse.
    if (c->user) c->user(c, c->code);
    if (!valid(c) || !tk_field_valid(f)) return;
    // The list is shared by the whole toolkit, so fields edited elsewhere would end on the wrong
    // keys if it were not restored.
    const std::vector<Uword> oldterm = tk_termkeys;
    f_termkeys(kFieldTerm);
    // The editor is given the field record, so the control's selection colours are lent to that
    // record for the length of the edit.
    const uint8_t op = f->pcolor, od = f->dcolor;
    f->pcolor = c->color[F_PSELECT];
    f->dcolor = c->color[F_DSELECT];
    const bool defer = tk_field_defer_regions;
    tk_field_defer_regions = true;
    const int in = framed_field(c) ? 1 : 0;
    editing.push_back(c);
    const int key = f_process(w, int16_t(c->col + in), int16_t(c->row + in), f);
    // This comes before the validity tests because the entry has to go even if the control was
    // deleted during the edit. Only the address is compared, nothing is read through it.
    editing.erase(std::find(editing.begin(), editing.end(), c));
    tk_field_defer_regions = defer;
    tk_termkeys = oldterm;
    if (tk_field_valid(f)) {
        f->pcolor = op;
        f->dcolor = od;
    }
    // Keys that move on are put back in the queue, so that whoever reads it next can act on them.
    // Enter and Esc are used up here.
    switch (key) {
    case KEY_TAB:
    case KEY_SHIFT_TAB:
    case KEY_UP:
    case KEY_DOWN:
    case KEY_HOME:
    case KEY_END:
    case KEY_PGUP:
    case KEY_PGDN:
        k_ungetkey(Uword(key));
        break;
    default:
        break;
    }
    if (!valid(c)) return;
    if (c->user && key != KEY_ESC) c->user(c, -1);
    if (!valid(c)) return;
    c->pressed = 0;
    draw(c);
}

// The standard handler of every kind.
int16_t standard(Control c, Uword message, Mouse_State* event) {
    if (!valid(c)) return 0;
    switch (message) {
    case C_MSG_DRAW:
        draw(c);
        return 0;
    // Nothing to do here: c_move, c_delete and tk_controls_close do the work themselves once the
    // handler returns. The messages let a handler of the program's own step in first.
    case C_MSG_ERASE:
    case C_MSG_DELETE:
    case C_MSG_CLOSING:
        return 0;
    case C_MSG_CHANGED:
        // c_change has already set the mark. The group is cleared first and the variable written
        // second, so a variable shared by the group ends with this button's mark.
        if (c->kind == C_RADIO && c->marked) unmark_group(c);
        if (c->variable && (c->kind == C_RADIO || c->kind == C_CHECKBOX)) *c->variable = c->marked;
        return 0;
    case C_MSG_ACTIVATE:
    case KEY_SPACE:
        if (c->disabled) {
            c->pressed = 0; // a disabled control never stays pushed in
            return 0;
        }
        if (c->kind == C_BUTTON) {
            // The pressed state set by c_change ends here, so the item reads 0 again after the
            // activation. Nothing is drawn; that is left to the redraw argument of c_change.
            post(c, nullptr);
            c->pressed = 0;
        } else if (c->kind == C_FIELD) {
            activate_field(c, nullptr);
        } else {
            activate_check(c, nullptr);
        }
        return 0;
    default:
        break;
    }
    // From here on only mouse presses pass. Bits 4 to 7 of the message give the kind of event and
    // the low three the mouse button, which track then watches for its release.
    if (message < EV_FIRST || (message & 0xF0) != (EV_PRESS & 0xF0) || c->disabled) return 0;
    const int bit = message & 7;
    const Uword f = flags_of(c);
    if (c->kind == C_BUTTON) {
        // 0x10 posts as soon as the mouse button goes down and wins over 0x20, which posts only if
        // the button is let go over the control. The control is checked once more, since tracking
        // redraws it and may run a drawing function.
        if (f & 0x10)
            post(c, event);
        else if ((f & 0x20) && track(c, bit, true) && valid(c))
            post(c, event);
    } else if (c->kind == C_FIELD) {
        activate_field(c, event);
    } else {
        // Without 0x10 a check box or radio button waits for the release over it, and it is not
        // shown pushed in meanwhile.
        if ((f & 0x10) || track(c, bit, false)) activate_check(c, event);
    }
    return 0;
}

// Mouse regions of a control pass their presses to its handler.
void region_thunk(Mouse_State* s) {
    // The press goes to the control's current handler and not straight to the standard one, so a
    // handler set with c_sethandler takes over the mouse as well.
    ControlRec* c = static_cast<ControlRec*>(s->control);
    if (valid(c) && c->handler) c->handler(c, s->event_code, s);
}

// Adds one region for each mouse button named in the low three flag bits, covering the whole
// control with its frame and shadow. If one fails, those already added are removed, so a control
// has either all of its regions or none.
int16_t add_regions(ControlRec* c) {
    static const Uword bits[3] = {1, 2, 4};
    for (Uword b : bits) {
        if (!(flags_of(c) & b)) continue;
        if (tk_region_add(c->window, c->col, c->row, int16_t(c->col + c->width - 1),
                          int16_t(c->row + c->height - 1), Uword(EV_PRESS | b), region_thunk,
                          nullptr, c) < 0) {
            tk_region_remove_item(c->window, c);
            return -1;
        }
    }
    return 0;
}

// Ending exactly at the edge is allowed: in a buffer 80 wide, column 70 with width 10 gives 80 <=
// 80.
bool fits(const WindowRec* w, int col, int row, int width, int height) {
    const ViewRec* v = w->view;
    return col >= 0 && row >= 0 && col + width <= v->bwidth && row + height <= v->bheight;
}

// Rows that must lie inside the buffer. A shadowed button's bottom shadow row may fall just
// below it and is clipped there: every dialog puts its framed, shadowed buttons on the
// second-to-last row, where the shadow row would otherwise make them refuse to exist.
int fit_height(const ControlRec* c) {
    const bool shadowed = c->kind == C_BUTTON && (c->words[W_FLAGS] & kShadow) != 0;
    return c->height - (shadowed ? 1 : 0);
}

// Creates, places and draws a control; null (nothing left behind) on failure.
ControlRec* place(WindowRec* w, ControlRec&& proto) {
    if (!fits(w, proto.col, proto.row, proto.width, fit_height(&proto))) {
        tk_fail(E_CONTROL_OUTSIDE);
        return nullptr;
    }
    ControlRec* c = new (std::nothrow) ControlRec(std::move(proto));
    if (!c) {
        tk_fail(E_NO_MEMORY);
        return nullptr;
    }
    try {
        registry().insert(c);
    } catch (...) {
        delete c;
        tk_fail(E_NO_MEMORY);
        return nullptr;
    }
    c->window = w;
    // Read before anything is drawn, while the cell still shows the background. It is the fallback
    // that erase uses when the full copy is not available.
    const uint16_t under = w->buffer[size_t(c->row) * size_t(w->view->bwidth) + size_t(c->col)];
    c->glyph[7] = Uword(under & 0xFF);
    c->color[UNDER] = uint8_t(under >> 8);
    try {
        remember_under(c);
    } catch (...) {
        c->under.clear(); // no memory for the cells: erasing falls back to the top-left one
    }
    c->handler = standard;
    // The regions come before the linking into the window, so a failure has only the registry
    // entry and the record itself to undo.
    if (add_regions(c) < 0) {
        registry().erase(c);
        delete c;
        tk_fail(E_NO_MEMORY);
        return nullptr;
    }
    // The head of the list makes the new control the topmost one for draw and number 0 for
    // c_getcontrol.
    c->next = w->controls;
    w->controls = c;
    draw(c);
    return c;
}

void unlink(ControlRec* c) {
    // p points at the link that leads to the control, so the first one in the list needs no case
    // of its own.
    for (ControlRec** p = &c->window->controls; *p; p = &(*p)->next)
        if (*p == c) {
            *p = c->next;
            return;
        }
}

// A field control owns its field, and both go together. The window's list and the regions are not
// touched here, so c_delete clears those first.
void destroy(ControlRec* c) {
    registry().erase(c);
    if (c->kind == C_FIELD) tk_field_destroy(c->field);
    delete c;
}

// 0x37 covers the three mouse button bits together with 0x10 and 0x20. If any of them is given,
// the flags stay as they are; otherwise the fallback is added, so 0x1200 with 0x021 becomes
// 0x1221.
Uword mouse_bits_default(Uword flags, Uword fallback) {
    return (flags & 0x37) ? flags : Uword(flags | fallback);
}

ControlRec* add_check(int16_t op, int16_t kind, Window window, const char* label, int16_t column,
                      int16_t row, Uword code, int16_t group, Uword flags, int16_t* variable) {
    TkOp o(op);
    if (!tk_valid(window)) {
        tk_fail(E_NOT_WINDOW);
        return nullptr;
    }
    // Cutting to the low twelve bits drops the 0x1000 of the default 0x1100 as well; kept, it
    // would stop every default check box and radio button from ever changing its mark.
    if (flags == 0) flags = 0x1100;
    flags &= 0x0FFF;
    // Flags of 0 thus end as 0x121: the box before the label, mouse button bit 1, and action on
    // the release.
    flags = mouse_bits_default(flags, 0x021);
    ControlRec proto{};
    try {
        Label l = parse_label(label);
        proto.label = l.text;
        proto.words[W_HKSTART] = Uword(l.start);
        proto.words[W_HKEND] = Uword(l.end);
        proto.words[W_HKLINE] = Uword(l.line);
    } catch (...) {
        tk_fail(E_NO_MEMORY);
        return nullptr;
    }
    proto.kind = kind;
    proto.col = column;
    proto.row = row;
    proto.width = int16_t(proto.label.size() + 3);
    proto.height = 1;
    proto.code = code;
    // The variable, if there is one, sets the starting mark, and any non-zero value counts as
    // marked.
    proto.marked = variable ? (*variable != 0) : 0;
    proto.variable = variable;
    proto.words[W_FLAGS] = flags;
    proto.words[W_GROUP] = Uword(group);
    if (kind == C_CHECKBOX) {
        proto.glyph[0] = ' ';
        proto.glyph[1] = 'X';
        proto.glyph[2] = '[';
        proto.glyph[3] = ']';
    } else {
        proto.glyph[0] = ' ';
        proto.glyph[1] = 7;
        proto.glyph[2] = '(';
        proto.glyph[3] = ')';
    }
    proto.color[K_LABEL] = uint8_t(ex_defaults.chkcolor);
    proto.color[K_HOTKEY] = uint8_t(ex_defaults.chkhlcolor);
    proto.color[K_FOCUS] = uint8_t(ex_defaults.chkfocuscolor);
    proto.color[K_MARK] = uint8_t(ex_defaults.chkxcolor);
    proto.color[K_MARKFOCUS] = uint8_t(ex_defaults.chkxfcolor);
    proto.color[GRAY] = uint8_t(ex_defaults.graycolor);
    ControlRec* c = place(window, std::move(proto));
    // A radio button that starts marked takes the mark from the others of its group.
    if (c && kind == C_RADIO && c->marked) unmark_group(c);
    return c;
}

// The common frame of the calls that take an existing control. It opens the operation, refuses a
// bad handle with E_CONTROL and the caller's own failure value, and otherwise returns what body
// returns. The operation stays open until body is done.
template <class T, class F> T with_control(int16_t op, Control c, T failed, F body) {
    TkOp o(op);
    if (!valid(c)) {
        tk_fail(E_CONTROL);
        return failed;
    }
    return body(c);
}

} // namespace

// Controls live in windows and went with them; any left over are freed all the same.
void tk_reset_controls() {
    // destroy takes each control out of the registry, so the handles are copied first; erasing
    // from the set while walking it would break the walk.
    const std::vector<const ControlRec*> left(registry().begin(), registry().end());
    for (const ControlRec* c : left)
        destroy(const_cast<ControlRec*>(c));
    // Swapping with an empty vector also gives the memory back, which clear would not do.
    std::vector<const ControlRec*>().swap(editing);
}

// ---------------------------------------------------------------- window closing

void tk_controls_close(WindowRec* w) {
    // The head is fetched anew each time, because a handler may delete its own control or others.
    // After the call c is only compared with the head, and it is read again only if it is still
    // there.
    while (ControlRec* c = w->controls) {
        if (c->handler) c->handler(c, C_MSG_CLOSING, nullptr);
        if (w->controls != c) continue; // the handler deleted it itself
        w->controls = c->next;
        destroy(c);
    }
}

// ---------------------------------------------------------------- operations

Control c_add_button(Window window, const char* label, int16_t column, int16_t row, Uword code,
                     Uword flags) {
    TkOp o(OP_C_ADD_BUTTON);
    if (!tk_valid(window)) {
        tk_fail(E_NOT_WINDOW);
        return nullptr;
    }
    // The kept bits leave out 0x1000, which only the default (frame and right shadow) sets.
    flags &= 0x6FFF;
    if (flags == 0) flags = 0x1200;
    // With no mouse bits given, a shadowed button acts when released over it (0x021) and one
    // without a shadow as soon as it is pressed (0x011).
    flags = mouse_bits_default(flags, (flags & kShadow) ? 0x021 : 0x011);
    ControlRec proto{};
    Label l;
    try {
        l = parse_label(label);
        proto.label = l.text;
    } catch (...) {
        tk_fail(E_NO_MEMORY);
        return nullptr;
    }
    const bool frame = (flags & kFrame) != 0, shadow = (flags & kShadow) != 0;
    proto.kind = C_BUTTON;
    // The control's corner is not the place asked for. A default button (0x1200) requested at
    // column 10, row 5 gets its corner at column 8, row 4; that is the place c_read reports and
    // c_move expects.
    proto.col = int16_t(column - (frame ? 1 : 0) - (shadow && (flags & 0x1100) ? 1 : 0));
    proto.row = int16_t(row - (frame ? 1 : 0));
    proto.width = int16_t(l.width + (frame ? 2 : 0) + (shadow ? 1 : 0));
    proto.height = int16_t(int(l.lines.size()) + (frame ? 2 : 0) + (shadow ? 1 : 0));
    proto.code = code;
    // The shadow's cells as draw_button uses them: the top of the side, the rest of the side, and
    // the bottom row.
    proto.glyph[0] = 220;
    proto.glyph[1] = 219;
    proto.glyph[2] = 223;
    proto.color[B_NORMAL] = uint8_t(ex_defaults.bcolor);
    proto.color[B_SELECT] = uint8_t(ex_defaults.bselcolor);
    proto.color[B_FOCUS] = uint8_t(ex_defaults.bfocuscolor);
    proto.color[B_SFOCUS] = uint8_t(ex_defaults.bsfocuscolor);
    proto.color[B_HIGHLIGHT] = uint8_t(ex_defaults.bhighlight);
    // 0xFFFF stands for no colour of its own: the shadow then takes the window's pen colour at the
    // time the button is made.
    proto.color[B_SHADOW] = ex_defaults.bshadowcolor == 0xFFFF ? window->view->pencolor
                                                               : uint8_t(ex_defaults.bshadowcolor);
    proto.color[GRAY] = uint8_t(ex_defaults.graycolor);
    proto.words[W_FLAGS] = flags;
    proto.words[W_HKSTART] = Uword(l.start);
    proto.words[W_HKEND] = Uword(l.end);
    proto.words[W_HKLINE] = Uword(l.line);
    return place(window, std::move(proto));
}

Control c_add_checkbox(Window window, const char* label, int16_t column, int16_t row, Uword code,
                       Uword flags, int16_t* variable) {
    return add_check(OP_C_ADD_CHECKBOX, C_CHECKBOX, window, label, column, row, code, 0, flags,
                     variable);
}

Control c_add_radio(Window window, const char* label, int16_t column, int16_t row, Uword code,
                    int16_t group, Uword flags, int16_t* variable) {
    return add_check(OP_C_ADD_RADIO, C_RADIO, window, label, column, row, code, group, flags,
                     variable);
}

Control c_add_field(Window window, Field field, int16_t column, int16_t row, Uword flags) {
    TkOp o(OP_C_ADD_FIELD);
    if (!tk_valid(window)) {
        tk_fail(E_NOT_WINDOW);
        return nullptr;
    }
    if (!tk_field_valid(field)) {
        tk_fail(E_NOT_REGISTERED);
        return nullptr;
    }
    flags &= 0x0FFF;
    flags = mouse_bits_default(flags, 0x011);
    const int in = (flags & 0x100) ? 1 : 0;
    ControlRec proto{};
    proto.kind = C_FIELD;
    proto.col = column;
    proto.row = row;
    // The mask sets the room for the data. A prompt of 6 and a mask of 8 make a control 14 wide
    // and 1 high, or 16 by 3 with a frame.
    proto.width = int16_t(field->prompt.size() + field->mask.size() + 2 * in);
    proto.height = int16_t(1 + 2 * in);
    // Once the control exists the field belongs to it, and deleting the control or closing its
    // window destroys the field too.
    proto.field = field;
    proto.words[W_FLAGS] = flags;
    proto.color[F_PROMPT] = uint8_t(ex_defaults.cpromptcolor);
    proto.color[F_DATA] = uint8_t(ex_defaults.cdatacolor);
    proto.color[F_PFOCUS] = uint8_t(ex_defaults.cpromptfocus);
    proto.color[F_DFOCUS] = uint8_t(ex_defaults.cdatafocus);
    proto.color[F_PSELECT] = uint8_t(ex_defaults.cpromptselect);
    proto.color[F_DSELECT] = uint8_t(ex_defaults.cdataselect);
    proto.color[GRAY] = uint8_t(ex_defaults.graycolor);
    return place(window, std::move(proto));
}

int c_read(Control control, int16_t item) {
    return with_control(OP_C_READ, control, -1, [&](ControlRec* c) -> int {
        switch (item) {
        case CI_KIND:
            return c->kind;
        case CI_COLUMN:
            return c->col;
        case CI_ROW:
            return c->row;
        case CI_WIDTH:
            return c->width;
        case CI_HEIGHT:
            return c->height;
        case CI_CODE:
            return c->code;
        case CI_PRESSED:
            return c->pressed;
        case CI_FOCUS:
            return c->focus;
        case CI_MARKED:
            return c->marked;
        case CI_DISABLED:
            return c->disabled;
        default:
            break;
        }
        // The remaining items are three ranges that follow one another, each an index into its
        // array counted from the start of the range. The item numbers must keep that order.
        if (item >= CI_GLYPHS && item < CI_COLORS) return c->glyph[item - CI_GLYPHS];
        if (item >= CI_COLORS && item < CI_FLAGS) return c->color[item - CI_COLORS];
        if (item >= CI_FLAGS && item <= CI_RESERVED) return c->words[item - CI_FLAGS];
        return tk_fail(E_CONTROL_ITEM);
    });
}

// Setting item 7 to a non-zero value activates the control; setting it to 0 only clears it.
int c_change(Control control, int16_t item, int value, int16_t redraw) {
    return with_control(OP_C_CHANGE, control, -1, [&](ControlRec* c) -> int {
        // The items numbered below CI_PRESSED can be read but not set here; the place is changed
        // with c_move, which also looks after the regions and the background.
        if (item < CI_PRESSED || item > CI_RESERVED) return tk_fail(E_CONTROL_ITEM);
        const int old = c_read(c, item);
        // c_read ran as an operation of its own, so the number is set back to this call's.
        ex_libfunc = OP_C_CHANGE;
        Uword message = 0;
        switch (item) {
        case CI_PRESSED:
            c->pressed = value != 0;
            if (value) message = C_MSG_ACTIVATE;
            break;
        case CI_FOCUS:
            c->focus = value != 0;
            break;
        case CI_MARKED:
            c->marked = value != 0;
            message = C_MSG_CHANGED;
            break;
        case CI_DISABLED:
            c->disabled = value != 0;
            break;
        default:
            if (item < CI_COLORS)
                c->glyph[item - CI_GLYPHS] = Uword(value);
            else if (item < CI_FLAGS)
                c->color[item - CI_COLORS] = uint8_t(value);
            else
                c->words[item - CI_FLAGS] = Uword(value);
            break;
        }
        // The record is changed before the handler hears of it. The handler may delete the
        // control, so it is checked again before the redraw, and the old value is returned either
        // way.
        if (message && c->handler) c->handler(c, message, nullptr);
        if (redraw && valid(c) && c->handler) c->handler(c, C_MSG_DRAW, nullptr);
        return old;
    });
}

int16_t c_delete(Control control) {
    TkOp o(OP_C_DELETE);
    // Deleting a null control counts as done; any other handle that is not valid is an error.
    if (!control) return 0;
    if (!valid(control)) return tk_fail(E_CONTROL);
    // The handler is told while the control is still whole. If it deletes the control itself, the
    // work is done and this counts as success.
    if (control->handler) control->handler(control, C_MSG_DELETE, nullptr);
    if (!valid(control)) return 0;
    // The order matters: erase needs the saved cells and unlink needs the window, so the record is
    // freed last.
    erase(control);
    tk_region_remove_item(control->window, control);
    unlink(control);
    destroy(control);
    return 0;
}

int16_t c_draw(Control control) {
    return with_control(OP_C_DRAW, control, int16_t(-1), [&](ControlRec* c) -> int16_t {
        if (c->handler) c->handler(c, C_MSG_DRAW, nullptr);
        return 0;
    });
}

// The new place is the control's top-left cell, as items 2 and 3 report it.
int16_t c_move(Control control, int16_t column, int16_t row) {
    return with_control(OP_C_MOVE, control, int16_t(-1), [&](ControlRec* c) -> int16_t {
        if (!fits(c->window, column, row, c->width, fit_height(c)))
            return tk_fail(E_CONTROL_OUTSIDE);
        if (c->handler) c->handler(c, C_MSG_ERASE, nullptr);
        if (!valid(c)) return -1;
        // Erasing comes before the new place is read. Where the old and new places overlap, the
        // control's own cells would otherwise be taken for the background.
        erase(c);
        tk_region_remove_item(c->window, c);
        const int16_t oc = c->col, orow = c->row;
        c->col = column;
        c->row = row;
        const uint16_t under =
            c->window->buffer[size_t(row) * size_t(c->window->view->bwidth) + size_t(column)];
        // On failure the control returns to its old place with its regions set up again. The saved
        // background has not been replaced yet and still fits that place.
        if (add_regions(c) < 0) {
            c->col = oc;
            c->row = orow;
            add_regions(c);
            if (c->handler) c->handler(c, C_MSG_DRAW, nullptr);
            return tk_fail(E_NO_MEMORY);
        }
        c->glyph[7] = Uword(under & 0xFF);
        c->color[UNDER] = uint8_t(under >> 8);
        try {
            remember_under(c);
        } catch (...) {
            c->under.clear();
        }
        if (c->handler) c->handler(c, C_MSG_DRAW, nullptr);
        return 0;
    });
}

Field c_get_field(Control control) {
    return with_control(OP_C_GET_FIELD, control, Field(nullptr), [&](ControlRec* c) -> Field {
        // tk_fail records the error, and the comma then discards its result so that a null field
        // is returned.
        if (c->kind != C_FIELD) return tk_fail(E_NOT_FIELD_CONTROL), nullptr;
        if (!tk_field_valid(c->field)) return tk_fail(E_NOT_REGISTERED), nullptr;
        return c->field;
    });
}

Control c_getcontrol(Window window, int16_t n) {
    TkOp o(OP_C_GETCONTROL);
    if (!tk_valid(window)) return tk_fail(E_NOT_WINDOW), nullptr;
    ControlRec* c = window->controls;
    for (int i = 0; c && i < n; ++i)
        c = c->next;
    // The count starts at the newest control. A negative n never enters the loop and would yield
    // the first one, so it is refused here together with a number past the end.
    if (n < 0 || !c) return tk_fail(E_CONTROL), nullptr;
    return c;
}

int16_t c_sethandler(Control control, C_Handler handler) {
    return with_control(OP_C_SETHANDLER, control, int16_t(-1), [&](ControlRec* c) -> int16_t {
        // The new handler takes the place of the standard one and nothing calls that behind it, so
        // it gets every message, mouse presses included.
        if (!handler) return tk_fail(E_NO_FUNCTION);
        c->handler = handler;
        return 0;
    });
}

int16_t c_userdraw(Control control, C_Draw function) {
    return with_control(OP_C_USERDRAW, control, int16_t(-1), [&](ControlRec* c) -> int16_t {
        if (!function) return tk_fail(E_NO_FUNCTION);
        c->draw = function;
        return 0;
    });
}

int16_t c_call(Control control, C_User function) {
    return with_control(OP_C_CALL, control, int16_t(-1), [&](ControlRec* c) -> int16_t {
        // Unlike the handler and the drawing function this may be null, which takes the user
        // function away again; the callers test for that.
        c->user = function;
        return 0;
    });
}

// The pointer leads into the control's own text, with the marks already removed, and is good only
// while the control exists.
const char* c_get_textptr(Control control) {
    return with_control(OP_C_GET_TEXTPTR, control, static_cast<const char*>(nullptr),
                        [&](ControlRec* c) -> const char* { return c->label.c_str(); });
}

// The label's widest line plus the frame and shadow the flags ask for.
int16_t c_button_width(const char* label, Uword flags) {
    // Uses the same sums as c_add_button: "OK" with flags of 0 takes the default frame and shadow
    // and gives 2 + 2 + 1 = 5.
    TkOp o(OP_C_BUTTON_WIDTH);
    if (flags == 0) flags = 0x1200;
    const Label l = parse_label(label);
    return int16_t(l.width + ((flags & kFrame) ? 2 : 0) + ((flags & kShadow) ? 1 : 0));
}
