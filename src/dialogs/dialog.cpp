#include "dialogs/dialog.h"

#include <cmath>
#include <cstring>
#include <string>

#include "display/shell.h"

Dialog::Dialog(int16_t col, int16_t row, int16_t width, int16_t height, const char* title,
               bool confine)
    : confine_(confine) {
    win_ = w_open(col, row, width, height);
    if (confine_) s_wlimit(win_);
    w_umessage(win_, title);
}

Dialog::~Dialog() {
    for (Control c : ctl_) c_delete(c);
    // A field control frees its field with it; freeing again is refused harmlessly.
    for (Field f : fd_) f_free(f);
    f_clearall(win_);
    w_close(win_);
    if (confine_) s_wlimit(nullptr);
}

Field Dialog::field(const char* label, const char* mask, const char* picture, int16_t cls) {
    Field f = f_create(label, mask);
    f_picture(f, picture);
    f_range(f, cls);
    fd_.push_back(f);
    mask_.push_back(mask);
    return f;
}

void Dialog::setfloat(Field f, double value) {
    for (std::size_t n = 0; n < fd_.size(); ++n) {
        if (fd_[n] != f) continue;
        int ip = 0, dp = 0;
        bool point = false;
        for (const char* m = mask_[n]; *m != '\0'; ++m) {
            if (*m == '.') point = true;
            else if (*m == '_') ++(point ? dp : ip);
        }
        const double largest = std::pow(10.0, ip) - std::pow(10.0, -dp);
        if (std::isfinite(value) && std::fabs(value) > largest) value = std::copysign(largest, value);
        break;
    }
    f_setfloat(f, value, 1, 0);
    for (const auto& [field, control] : placed_)
        if (field == f) c_draw(control);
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

bool Dialog::marked(Control c) const { return c_read(c, 9) > 0; }
void Dialog::mark(Control c, bool on) { c_change(c, 9, on ? 1 : 0, 1); }

Uword Dialog::run(int16_t highest, int16_t helppage) {
    if (ctl_.empty()) return DK_ESC;
    // The focus index never leaves the controls that exist.
    if (highest >= static_cast<int16_t>(ctl_.size())) highest = static_cast<int16_t>(ctl_.size() - 1);
    focus_ = 0;
    c_change(ctl_[focus_], 8, 1, 1);
    for (;;) {
        const Uword key = s_getkey(&mstate_);
        if (key == DK_ESC || key == DK_ENTER) return key;
        if (key == DK_F1 && helppage != 0) {
            if (beforehelp_) beforehelp_();
            shell.showhelp(helppage);
            // The help page lifts the confinement when it closes; this dialog is still open.
            if (confine_) s_wlimit(win_);
            if (afterhelp_) afterhelp_();
        }
        const bool own = key == DK_F1 || key == DK_SPACE || key == DK_UP || key == DK_DOWN ||
                         key == DK_TAB || key == DK_BACKTAB;
        if (!own && onkey_) onkey_(key);
        if (key == DK_SPACE) c_change(ctl_[focus_], 7, 1, 1);
        if (key == DK_UP || key == DK_DOWN || key == DK_TAB || key == DK_BACKTAB) {
            c_change(ctl_[focus_], 8, 0, 1);
            if (key == DK_UP || key == DK_BACKTAB) --focus_; else ++focus_;
            if (focus_ > highest) focus_ = 0;
            if (focus_ < 0) focus_ = highest;
            c_change(ctl_[focus_], 8, 1, 1);
        }
    }
}

void fieldtext(Field f, char* dst, std::size_t size) {
    if (size == 0) return;
    char buf[512] = {};
    const int16_t n = f_getbuffer(f, buf);
    std::string s(buf, n > 0 && n < static_cast<int16_t>(sizeof buf) ? static_cast<std::size_t>(n) : 0);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    std::strncpy(dst, s.c_str(), size - 1);
    dst[size - 1] = '\0';
}
