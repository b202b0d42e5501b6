// The Read and Save commands of the main window.
#include <cstring>
#include <string>

#include "display/gwin.h"
#include "display/shell.h"
#include "display/trend.h"
#include "files/config.h"
#include "files/filebox.h"
#include "platform/files.h"
#include "sim/globals.h"
#include "sim/model.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "toolkit/fields.h"
#include "toolkit/windows.h"

void altreadfile() {
    char pattern[kFbxLen], name[kFbxLen] = " ";
    std::string dir = pc::current_dir();
    if (dir != std::string(1, pc::kPathSep)) dir += pc::kPathSep;
    dir += "*.dat";
    // A current directory too deep for the box's pattern is searched by the relative pattern:
    // cut short, the pattern would name a parent directory instead.
    if (dir.size() >= size_t(kFbxLen)) dir = "*.dat";
    std::strncpy(pattern, dir.c_str(), kFbxLen - 1);
    pattern[kFbxLen - 1] = '\0';
    if (file_box(pattern, name, 20, 5) != BTN_FILE_OK) return;
    // The closed box leaves its place in the view black; a message shows over the view whole.
    switch (readconfig(name)) {
    case CONFIG_NOT_FOUND:
        drawview();
        shell.waitmessage("File Not Found!");
        break;
    case CONFIG_UNREADABLE:
        drawview();
        shell.waitmessage("Error Reading File!");
        break;
    default:
        korval::clearidentified();
        shell.resetsimtime();
        break;
    }
}

namespace {
// The name field's edit goes on through Home and End (the field control would end it there).
// The control installed its list just before this call and puts the one before it back.
const Uword kNameTerm[] = {KEY_ESC,  KEY_TAB,  KEY_SHIFT_TAB, KEY_UP, KEY_DOWN,
                           KEY_PGUP, KEY_PGDN, KEY_ENTER,     0};
int16_t beginname(Field) {
    f_termkeys(kNameTerm);
    return 0;
}
} // namespace

void altwritefile() {
    Window w = w_open(25, 15, 35, 5);
    if (!w) return;
    s_wlimit(w);
    w_umessage(w, "[ WRITE FILE ]");
    Field f = f_create("Filename: ", "________");
    if (f) {
        // A typed name replaces the old content; editing keys edit it in place.
        f_startclear(f, 1);
        f_calls(f, beginname, nullptr);
    }
    Control ctl[3] = {f ? c_add_field(w, f, 5, 1, 0) : nullptr,
                      c_add_button(w, "  OK  ", 9, 3, KEY_ENTER, 0),
                      c_add_button(w, "CANCEL", 19, 3, KEY_ESC, 0)};
    constexpr int highest = 2;
    int focus = 0;
    if (ctl[focus]) c_change(ctl[focus], CI_FOCUS, 1, 1);
    // Opens with the name field already in editing: the Space goes in front of the keys
    // typed ahead, so they reach the field in the order they were typed.
    k_ungetkey(KEY_SPACE);
    Mouse_State ms{};
    Uword code;
    for (;;) {
        code = s_getkey(&ms);
        if (code == KEY_ESC || code == KEY_ENTER) break;
        if (code == KEY_SPACE && ctl[focus]) c_change(ctl[focus], CI_PRESSED, 1, 1);
        if (code == KEY_UP || code == KEY_DOWN || code == KEY_TAB || code == KEY_SHIFT_TAB) {
            if (ctl[focus]) c_change(ctl[focus], CI_FOCUS, 0, 1);
            focus += (code == KEY_UP || code == KEY_SHIFT_TAB) ? -1 : 1;
            if (focus > highest) focus = 0;
            if (focus < 0) focus = highest;
            if (ctl[focus]) c_change(ctl[focus], CI_FOCUS, 1, 1);
        }
    }
    if (code == KEY_ENTER && f) {
        char text[64] = {};
        f_getbuffer(f, text);
        const std::string file = savename(text);
        if (saveconfig(file.c_str()) != CONFIG_OK) {
            shell.waitmessage("Error Writing File!");
        } else {
            w_putsat(mainwin, 7, 0, "                               ");
            w_putsat(mainwin, 7, 0, fname);
        }
    }
    for (Control c : ctl)
        c_delete(c);
    if (f) f_free(f);
    f_clearall(w);
    w_close(w);
    s_wlimit(nullptr);
}
