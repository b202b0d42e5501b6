// The dialog loop every parameter and auto-tune dialog shares: a window with fields and
// controls in focus order, focus moved by Up, Down, Tab and Shift-Tab, Space activating the
// focused control, F1 or HELP showing the dialog's help page, Enter/OK or Esc/CANCEL ending it.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "toolkit/fields.h"
#include "toolkit/keys.h"
#include "toolkit/windows.h"

// One dialog call: owns its window, fields and controls and frees them all when it ends.
class Dialog {
  public:
    // Opens the window with its title; `confine` keeps the mouse inside it while it is open.
    Dialog(int16_t col, int16_t row, int16_t width, int16_t height, const char* title,
           bool confine = true);
    ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // A field with its picture and character class (not yet placed). Its edits start anew:
    // the first printable key replaces the whole old content, editing keys edit it in place,
    // and Home and End move within it. `after`, when given, runs after each edit.
    Field field(const char* label, const char* mask, const char* picture, int16_t cls,
                F_Call after = nullptr);
    // Shows a real value in a field of this dialog (f_setfloat, blank-padded, no sign). A value
    // wider than the mask's places shows as the largest value they hold: the field would
    // otherwise keep only the trailing digits (99.999 in "__.__" would read 00.00). A field
    // already placed is redrawn with its new value.
    void setfloat(Field f, double value);
    // Shows an integer (f_setint, right-aligned; `pad` 0 pads with zeros). A value wider than
    // the mask's places shows as the nearest one they hold.
    void setint(Field f, int16_t value, int16_t pad);
    // True once an edit changed the field's text.
    bool edited(Field f) const;
    // What OK stores: the field's value when the user edited it, else `stored` as it was,
    // also where the field cannot show it (a negative or too wide value).
    double real(Field f, double stored) const;
    int16_t integer(Field f, int16_t stored) const;
    // Controls, added in focus order; each returns the new control (null if the toolkit refused).
    Control addfield(Field f, int16_t col, int16_t row);
    Control addradio(const char* label, int16_t col, int16_t row, int16_t group);
    Control addcheckbox(const char* label, int16_t col, int16_t row);
    Control addbutton(const char* label, int16_t col, int16_t row, Uword code, Uword flags = 0);
    // The closing row: OK (Enter), CANCEL (Esc) and HELP (F1) buttons `spacing` columns apart,
    // the first at `col`.
    void addokrow(int16_t col, int16_t row, int16_t spacing = 16);

    // Runs the loop until 13 or 27 and returns that code. Focus wraps above `highest`;
    // `helppage` 0 means F1 and HELP do nothing.
    Uword run(int16_t highest, int16_t helppage);

    // Called with every code the loop itself does not act on (a dialog's own buttons and keys).
    void onkey(std::function<void(Uword)> f) { onkey_ = std::move(f); }
    // Called with the focus index when the loop starts and after every move of the focus, for
    // a dialog whose controls do not show their focus themselves (a radio without a label).
    void onfocus(std::function<void(int16_t)> f) { onfocus_ = std::move(f); }
    // Called before the help page opens and after it closed, for a dialog that draws
    // pixels its cells do not hold (the page would show them through, and would not bring
    // them back).
    void aroundhelp(std::function<void()> before, std::function<void()> after) {
        beforehelp_ = std::move(before);
        afterhelp_ = std::move(after);
    }

    // Marked state of a check box or radio button (item 9).
    bool marked(Control c) const;
    void mark(Control c, bool on);

    Window win() const { return win_; }
    Control ctl(std::size_t i) const { return i < ctl_.size() ? ctl_[i] : nullptr; }
    int16_t focus() const { return focus_; }

  private:
    Control add(Control c);
    Window win_ = nullptr;
    bool confine_;
    std::vector<Field> fd_;
    std::vector<Control> ctl_;
    std::vector<std::pair<Field, Control>> placed_; // field controls by their field
    int16_t focus_ = 0;
    Mouse_State mstate_{};
    std::function<void(Uword)> onkey_;
    std::function<void(int16_t)> onfocus_;
    std::function<void()> beforehelp_, afterhelp_;
};

// A field's text with its trailing blanks removed (the fill of an 'X' picture is a blank).
void fieldtext(Field f, char* dst, std::size_t size);
