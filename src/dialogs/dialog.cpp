#include "dialogs/dialog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "display/shell.h"

namespace {
// What the dialogs keep of each of their fields, for the toolkit's begin and end calls.
struct FieldState {
    enum Kind { Text, Real, Integer } kind = Text;
    const char* mask = "";
    int16_t pad = 1;
    std::string before; // the text as the edit began
    bool edited = false;
    F_Call after = nullptr;
};
// The running dialog's move of its focus off a control that has become disabled; an edit
// begun by a click ends inside the toolkit, where the dialog's loop does not see it.
std::function<void()>* refocus = nullptr;

std::map<Field, FieldState>& states() {
    static std::map<Field, FieldState> s;
    return s;
}

std::string buffer(Field f) {
    char buf[512] = {};
    const int16_t n = f_getbuffer(f, buf);
    return std::string(
        buf, n > 0 && n < static_cast<int16_t>(sizeof buf) ? static_cast<std::size_t>(n) : 0);
}

// The field control ends an edit with Home and End; in these dialogs they move within the
// field. The control installed its list just before this call and puts the one before it
// back when the edit ends.
const Uword kEditTerm[] = {KEY_ESC,  KEY_TAB,  KEY_SHIFT_TAB, KEY_UP, KEY_DOWN,
                           KEY_PGUP, KEY_PGDN, KEY_ENTER,     0};

int16_t beginedit(Field f) {
    f_termkeys(kEditTerm);
    auto it = states().find(f);
    if (it != states().end()) it->second.before = buffer(f);
    return 0;
}

double largestin(const char* mask, double value) {
    int ip = 0, dp = 0;
    bool point = false;
    for (const char* m = mask; *m != '\0'; ++m) {
        if (*m == '.')
            point = true;
        else if (*m == '_')
            ++(point ? dp : ip);
    }
    const double largest = std::pow(10.0, ip) - std::pow(10.0, -dp);
    if (std::isfinite(value) && std::fabs(value) > largest) value = std::copysign(largest, value);
    return value;
}

// The integer nearest `value` that a mask's places show whole (a minus sign takes a place):
// beyond them the field keeps only the trailing digits (an alarm limit of 100 would read 00).
int16_t wholein(const char* mask, int16_t value) {
    int places = 0;
    for (const char* m = mask; *m != '\0'; ++m)
        places += *m == '_' ? 1 : 0;
    const long largest = places >= 5 ? 32767 : std::lround(std::pow(10.0, places)) - 1;
    const long smallest = places >= 6 ? -32768 : -(std::lround(std::pow(10.0, places - 1)) - 1);
    return static_cast<int16_t>(std::clamp<long>(value, smallest, largest));
}

// A changed field is shown again in its usual form: typed digits start at the left ("16" in
// "___.___" reads 16 and shows as " 16.000").
int16_t endedit(Field f) {
    auto it = states().find(f);
    if (it == states().end()) return 0;
    FieldState& st = it->second;
    int16_t repaint = 0;
    if (buffer(f) != st.before) {
        st.edited = true;
        if (st.kind == FieldState::Real) f_setfloat(f, largestin(st.mask, f_getfloat(f)), 1, 0);
        if (st.kind == FieldState::Integer) f_setint(f, f_getint(f), st.pad, 0, 1);
        repaint = 1;
    }
    // The after-edit call may end the dialog's use of the field; look it up afresh.
    if (F_Call after = st.after; after && after(f) == 1) repaint = 1;
    if (refocus) (*refocus)();
    return repaint;
}
} // namespace

Dialog::Dialog(int16_t col, int16_t row, int16_t width, int16_t height, const char* title,
               bool confine)
    : confine_(confine) {
    win_ = w_open(col, row, width, height);
    if (confine_) s_wlimit(win_);
    w_umessage(win_, title);
}

Dialog::~Dialog() {
    for (Control c : ctl_)
        c_delete(c);
    // A field control frees its field with it; freeing again is refused harmlessly.
    for (Field f : fd_) {
        states().erase(f);
        f_free(f);
    }
    f_clearall(win_);
    w_close(win_);
    if (confine_) s_wlimit(nullptr);
}

Field Dialog::field(const char* label, const char* mask, const char* picture, int16_t cls,
                    F_Call after) {
    Field f = f_create(label, mask);
    f_picture(f, picture);
    f_range(f, cls);
    // Blank places read as nothing, so digits typed from the left are the whole number.
    f_fillchar(f, ' ');
    f_startclear(f, 1);
    f_calls(f, beginedit, endedit);
    fd_.push_back(f);
    if (f) {
        FieldState& st = states()[f];
        st = FieldState{};
        st.mask = mask;
        st.after = after;
    }
    return f;
}

void Dialog::setfloat(Field f, double value) {
    auto it = states().find(f);
    if (it != states().end()) {
        it->second.kind = FieldState::Real;
        value = largestin(it->second.mask, value);
    }
    f_setfloat(f, value, 1, 0);
    for (const auto& [field, control] : placed_)
        if (field == f) c_draw(control);
}

void Dialog::setint(Field f, int16_t value, int16_t pad) {
    auto it = states().find(f);
    if (it != states().end()) {
        it->second.kind = FieldState::Integer;
        it->second.pad = pad;
        value = wholein(it->second.mask, value);
    }
    f_setint(f, value, pad, 0, 1);
}

bool Dialog::edited(Field f) const {
    auto it = states().find(f);
    return it != states().end() && it->second.edited;
}

double Dialog::real(Field f, double stored) const {
    return edited(f) ? f_getfloat(f) : stored;
}

int16_t Dialog::integer(Field f, int16_t stored) const {
    return edited(f) ? f_getint(f) : stored;
}

Control Dialog::add(Control c) {
    ctl_.push_back(c);
    return c;
}

Control Dialog::addfield(Field f, int16_t col, int16_t row) {
    Control c = add(c_add_field(win_, f, col, row, 0));
    if (c != nullptr) placed_.emplace_back(f, c);
    return c;
}

Control Dialog::addradio(const char* label, int16_t col, int16_t row, int16_t group) {
    return add(c_add_radio(win_, label, col, row, 0, group, 0x1100, nullptr));
}

Control Dialog::addcheckbox(const char* label, int16_t col, int16_t row) {
    return add(c_add_checkbox(win_, label, col, row, 0, 0x1100, nullptr));
}

Control Dialog::addbutton(const char* label, int16_t col, int16_t row, Uword code, Uword flags) {
    return add(c_add_button(win_, label, col, row, code, flags));
}

void Dialog::addokrow(int16_t col, int16_t row, int16_t spacing) {
    addbutton("  OK  ", col, row, KEY_ENTER);
    addbutton("CANCEL", int16_t(col + spacing), row, KEY_ESC);
    addbutton(" HELP ", int16_t(col + 2 * spacing), row, KEY_F1);
}

bool Dialog::marked(Control c) const {
    return c_read(c, CI_MARKED) > 0;
}
void Dialog::mark(Control c, bool on) {
    c_change(c, CI_MARKED, on ? 1 : 0, 1);
}

Uword Dialog::run(int16_t highest, int16_t helppage) {
    if (ctl_.empty()) return KEY_ESC;
    // The focus index never leaves the controls that exist.
    if (highest >= static_cast<int16_t>(ctl_.size()))
        highest = static_cast<int16_t>(ctl_.size() - 1);
    // Focus passes over disabled controls (an exercise's valves, Compare's n/a rows): on one
    // it showed nowhere and Space did nothing. With none enabled it stays where it is.
    auto usable = [this](int16_t i) { return c_read(ctl_[i], CI_DISABLED) <= 0; };
    auto step = [&](int16_t from, int16_t by) {
        int16_t i = from;
        for (int16_t n = 0; n <= highest; ++n) {
            i = static_cast<int16_t>(i + by);
            if (i > highest) i = 0;
            if (i < 0) i = highest;
            if (usable(i)) return i;
        }
        return from;
    };
    focus_ = usable(0) ? int16_t(0) : step(0, 1);
    c_change(ctl_[focus_], CI_FOCUS, 1, 1);
    if (onfocus_) onfocus_(focus_);
    // A handler or an edit may disable the focused control (a new Lambda takes Compare's row
    // away): the focus goes on to the next, as a Tab would take it.
    std::function<void()> leavedisabled = [&] {
        if (usable(focus_) || step(focus_, 1) == focus_) return;
        c_change(ctl_[focus_], CI_FOCUS, 0, 1);
        focus_ = step(focus_, 1);
        c_change(ctl_[focus_], CI_FOCUS, 1, 1);
        if (onfocus_) onfocus_(focus_);
    };
    struct Restore {
        std::function<void()>* was;
        ~Restore() { refocus = was; }
    } restore{refocus};
    refocus = &leavedisabled;
    for (;;) {
        const Uword key = s_getkey(&mstate_);
        if (key == KEY_ESC || key == KEY_ENTER) return key;
        if (key == KEY_F1 && helppage != 0) {
            if (beforehelp_) beforehelp_();
            shell.showhelp(helppage);
            // The help page lifts the confinement when it closes; this dialog is still open.
            if (confine_) s_wlimit(win_);
            if (afterhelp_) afterhelp_();
        }
        const bool own = key == KEY_F1 || key == KEY_SPACE || key == KEY_UP || key == KEY_DOWN ||
                         key == KEY_TAB || key == KEY_SHIFT_TAB;
        if (!own && onkey_) onkey_(key);
        if (key == KEY_SPACE) c_change(ctl_[focus_], CI_PRESSED, 1, 1);
        if (key == KEY_UP || key == KEY_DOWN || key == KEY_TAB || key == KEY_SHIFT_TAB) {
            c_change(ctl_[focus_], CI_FOCUS, 0, 1);
            focus_ = step(focus_, key == KEY_UP || key == KEY_SHIFT_TAB ? -1 : 1);
            c_change(ctl_[focus_], CI_FOCUS, 1, 1);
            if (onfocus_) onfocus_(focus_);
        }
        leavedisabled();
    }
}

void fieldtext(Field f, char* dst, std::size_t size) {
    if (size == 0) return;
    char buf[512] = {};
    const int16_t n = f_getbuffer(f, buf);
    std::string s(buf,
                  n > 0 && n < static_cast<int16_t>(sizeof buf) ? static_cast<std::size_t>(n) : 0);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    std::strncpy(dst, s.c_str(), size - 1);
    dst[size - 1] = '\0';
}
