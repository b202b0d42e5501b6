// The file selection box: its two lists and their helpers (fbx_*), then the box itself, in
// three parts: its layout, the focus loop over its six elements, and the routing of clicks.
#include "files/filebox.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/files.h"
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"

namespace {
constexpr char kSep = pc::kPathSep;
const Uword kFieldTerm[] = {KEY_ESC, KEY_TAB, KEY_SHIFT_TAB, KEY_UP, KEY_DOWN, KEY_ENTER, 0};
const Uword kFileSelect[] = {KEY_ENTER, EV_LRELEASE,   KEY_RIGHT, KEY_LEFT,
                             KEY_TAB,   KEY_SHIFT_TAB, 0};
const Uword kDirSelect[] = {KEY_ENTER, EV_LRELEASE, KEY_LEFT, KEY_RIGHT, KEY_TAB, KEY_SHIFT_TAB, 0};
const Uword kListTerm[] = {KEY_ESC, BTN_FILE_OK, BTN_FILE_CANCEL, 0};

void copy(char* dst, const std::string& src) {
    std::strncpy(dst, src.c_str(), kFbxLen - 1);
    dst[kFbxLen - 1] = '\0';
}
bool has_wild(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}
void rtrim(char* s) {
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ')
        --n;
    s[n] = '\0';
}
std::string padded(const std::string& name) {
    return name.size() < 12 ? name + std::string(12 - name.size(), ' ') : name;
}
// The current directory as a pattern prefix: "/" at the root, else "/dir/".
std::string cwd_prefix() {
    std::string d = pc::current_dir();
    return d == std::string(1, kSep) ? d : d + kSep;
}

Menu new_list(Window box, const char* title, int16_t dcol, const Uword* select) {
    Menu m = m_create(title, static_cast<int16_t>(w_info(box, WI_COLUMN) + dcol),
                      static_cast<int16_t>(w_info(box, WI_ROW) + 6), 12, 8);
    if (!m) return nullptr;
    m_selectkeys(m, select);
    m_termkeys(m, kListTerm);
    m_limits(m, kFbxNameMax, 0x7FFF);
    return m;
}

// Shows the list as a sub-window of the box, with a scroll bar when it is longer than its view.
Menu show_list(Window box, Menu m) {
    Window w = m_display(m);
    if (!w) {
        m_free(m);
        return nullptr;
    }
    if (w_info(w, WI_BHEIGHT) > w_info(w, WI_VHEIGHT)) s_scrollbar(w, 1, nullptr);
    w_add_subwindow(box, w, nullptr);
    return m;
}

void free_list(Menu* m) {
    if (!*m) return;
    if (m_getwindow(*m)) m_erase(*m);
    m_free(*m);
    *m = nullptr;
}

// A drive entry is exactly "[X:]" for a drive the host has; a directory may be called "[x]".
int drive_of(const char* entry) {
    if (entry[0] != '[' || !std::isalpha(static_cast<unsigned char>(entry[1])) || entry[2] != ':' ||
        entry[3] != ']' || entry[4] != '\0')
        return 0;
    const int d = std::toupper(static_cast<unsigned char>(entry[1])) - 'A' + 1;
    return fbx_has_drive(d) ? d : 0;
}
} // namespace

void fbx_setup_dir(char* directory) {
    std::string d = directory;
    if (d.empty()) {
        d = cwd_prefix() + "*.*";
    } else if (d.back() == kSep) {
        d += "*.*";
    } else if (!has_wild(d)) {
        pc::ffblk blk;
        if (pc::findfirst(d.c_str(), &blk, pc::FA_DIREC | pc::FA_HIDDEN) == 0 &&
            (blk.ff_attrib & pc::FA_DIREC))
            d += std::string(1, kSep) + "*.*";
    }
    copy(directory, d);
}

// On this host only the path separator divides a path; there are no drive colons.
char* fbx_filepart(char* path) {
    char* p = std::strrchr(path, kSep);
    return p ? p : path;
}

int fbx_has_drive(int drive) {
    return drive >= 1 && drive <= 26 && pc::drive_present(drive - 1);
}

int fbx_add_disks(Menu menu) {
    for (int d = 1; d <= 26; ++d) {
        if (!fbx_has_drive(d)) continue;
        char entry[] = "[A:]        ";
        entry[1] = static_cast<char>('A' + d - 1);
        if (!m_additem(menu, entry)) return -1;
    }
    return 0;
}

Menu fbx_file_menu(Window box, char* path) {
    Menu m = new_list(box, " files ", 1, kFileSelect);
    if (!m) return nullptr;
    std::vector<std::string> names;
    try {
        pc::ffblk blk;
        for (int r = pc::findfirst(path, &blk, pc::FA_NORMAL); r == 0; r = pc::findnext(&blk))
            if (!(blk.ff_attrib & (pc::FA_DIREC | pc::FA_HIDDEN | pc::FA_SYSTEM | pc::FA_LABEL)) &&
                blk.ff_name.size() <= static_cast<size_t>(kFbxNameMax))
                names.push_back(blk.ff_name);
    } catch (const std::bad_alloc&) {
        // Out of memory while collecting: the names found so far are listed.
    }
    // The list is in ascending byte order; a sort gives the same order as inserting
    // one by one, without its cost on a large directory.
    // The search gives them sorted without case, which is byte order already when the names
    // agree in case (the usual directory): then there is nothing to do.
    if (!std::is_sorted(names.begin(), names.end())) std::sort(names.begin(), names.end());
    // A list's window holds fewer than 32,751 cells; in a larger directory the list stops at
    // the first name that does not fit, so what it shows is the sorted start of the names.
    for (const std::string& n : names)
        if (!m_additem(m, padded(n).c_str())) break;
    return show_list(box, m);
}

Menu fbx_dir_menu(Window box, char* path) {
    Menu m = new_list(box, " dir ", 16, kDirSelect);
    if (!m) return nullptr;
    std::string pat = path;
    const size_t cut = pat.rfind(kSep);
    const std::string last = cut == std::string::npos ? pat : pat.substr(cut);
    if (has_wild(last)) pat = (cut == std::string::npos ? "" : pat.substr(0, cut + 1)) + "*.*";
    pc::ffblk blk;
    // Only the directories are looked at: the files were just found for the files list.
    for (int r = pc::finddirs(pat.c_str(), &blk, pc::FA_DIREC); r == 0; r = pc::findnext(&blk)) {
        if (!(blk.ff_attrib & pc::FA_DIREC) || blk.ff_name == ".") continue;
        if (blk.ff_name.size() > static_cast<size_t>(kFbxNameMax)) continue;
        // No room for more: the entries so far, still shown, so the box stays usable.
        if (!m_additem(m, padded(blk.ff_name).c_str())) return show_list(box, m);
    }
    fbx_add_disks(m);
    return show_list(box, m);
}

bool fbx_newdir(Window box, Menu* f_menu, Menu* d_menu, char* directory, char* newdir) {
    const int16_t shown = w_display_enable(0);
    free_list(f_menu);
    free_list(d_menu);
    std::string pat = directory;
    const size_t cut = pat.rfind(kSep);
    const std::string kept =
        cut == std::string::npos ? std::string(1, kSep) + pat : pat.substr(cut);
    if (int d = drive_of(newdir)) {
        // Drive letters exist only on hosts that have drives; the drive's directory is the
        // current one there.
        std::string cur = pc::current_dir();
        pat = std::string(1, static_cast<char>('A' + d - 1)) + ":" + (cur == "/" ? "" : cur) + kept;
    } else if (std::strcmp(newdir, "..") == 0) {
        // A relative pattern has no parent part to cut: take it from the current directory.
        if (pat.empty() || pat[0] != kSep) pat = cwd_prefix() + pat;
        std::string dir = pat.substr(0, pat.rfind(kSep));
        const size_t up = dir.rfind(kSep);
        dir = up == std::string::npos ? "" : dir.substr(0, up);
        pat = dir + kept;
    } else if (*newdir) {
        pat = (cut == std::string::npos ? "" : pat.substr(0, cut + 1)) + newdir + kept;
    }
    copy(directory, pat);
    fbx_setup_dir(directory);
    *f_menu = fbx_file_menu(box, directory);
    *d_menu = *f_menu ? fbx_dir_menu(box, directory) : nullptr;
    if (!*d_menu) free_list(f_menu);
    w_display_enable(shown);
    return *f_menu && *d_menu;
}

unsigned fbx_domenu(Menu mn, char* buffer) {
    Uword key = m_process(mn);
    if (key == 0xFFFF) {
        // Left on an event the list does not handle: give it back to whoever comes next,
        // except a mouse event inside the list itself. Only an event that waits is read.
        if (s_keyready()) {
            Mouse_State ms{};
            s_getclick(&ms);
            if (ms.window != m_getwindow(mn)) s_ungetkey(&ms);
        }
        return 0xFFFF;
    }
    if (key == KEY_ESC) return KEY_ESC;
    if (Menu_Item it = m_lastitem(mn)) {
        m_start(mn, it);
        if (key == KEY_ENTER || key == EV_LRELEASE) {
            const int16_t n = m_item_getname(it, buffer, kFbxLen - 1);
            buffer[std::clamp<int16_t>(n, 0, kFbxLen - 1)] = '\0';
            rtrim(buffer);
        }
    }
    return key;
}

void fbx_set_field(Window wd, Field f, const char* value, int col, int row) {
    f_setbuffer(f, value);
    // The editor reads mouse events before keys: keep waiting ones aside so that the queued
    // Esc is what ends this edit, and the events still reach the element they were meant for.
    std::vector<Mouse_State> held;
    while (held.size() < 16 && s_keyready()) {
        Mouse_State ms{};
        s_getclick(&ms);
        held.push_back(ms);
    }
    k_ungetkey(KEY_ESC);
    f_process(wd, static_cast<int16_t>(col), static_cast<int16_t>(row), f);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        s_ungetkey(&*it);
}

namespace {
// After a press that a button took: a quick click (press and release in one instant) has its
// release, and perhaps a move, queued ahead of the code the button posted. Passes over them
// to the code when more waits; returns the code of the last event read.
Uword past_release(Uword code, Mouse_State* ev) {
    while ((code == EV_LRELEASE || code == EV_MOVE || code == EV_LDRAG) && s_keyready())
        code = s_getclick(ev);
    return code;
}
} // namespace

int fbx_istab(unsigned key) {
    switch (key) {
    case KEY_TAB:
    case KEY_RIGHT:
    case KEY_DOWN:
        return 1;
    case KEY_SHIFT_TAB:
    case KEY_UP:
    case KEY_LEFT:
        return -1;
    default:
        return 0;
    }
}

namespace {
// What has the focus in the box, in Tab order.
enum class Focus { FileField, DirField, FileList, DirList, Ok, Cancel };
constexpr int kFocusCount = 6;

// One open box: its windows, lists, fields and buttons, and the texts they edit.
struct FileBox {
    char dirname[kFbxLen], filname[kFbxLen], newname[kFbxLen];
    Defaults saved;             // the caller's defaults, put back on closing
    std::vector<Uword> oldterm; // the caller's field terminators, ditto
    Window box = nullptr, dirwin = nullptr;
    Menu fm = nullptr, dm = nullptr;
    Field ff = nullptr, dfield = nullptr;
    Control ok = nullptr, cancel = nullptr;
    Mouse_State ms{};

    // Frees everything the box built and puts the caller's settings back.
    void release() {
        free_list(&fm);
        free_list(&dm);
        if (ff) f_free(ff);
        if (dfield) f_free(dfield);
        if (box) w_close(box); // with the directory window and the buttons
        f_termkeys(oldterm.data());
        d_put(saved);
    }
};

// The box's look; the caller's defaults are kept in fb->saved.
void set_box_defaults(FileBox* fb) {
    fb->saved = d_get();
    Defaults& d = ex_defaults;
    d.mbrdtype = 0;
    d.wbrdtype = 0x800;
    d.wshadow = 8;
    d.wshadcolor = 8;
    d.bshadowcolor = (d.bshadowcolor & 0x0F) | (d.wpencolor & 0xF0);
    d.mbrdcolor = d.wpencolor;
    d.mautoclose = 1;
    // File names are shown as they are: a '~' in a name is not a hot-key mark.
    d.hotkeycode = 0;
    fb->oldterm.clear();
    for (const Uword* k = f_gettermkeys(); k && *k; ++k)
        fb->oldterm.push_back(*k);
    fb->oldterm.push_back(0);
}

// Opens the box at (col, row), moved in from the screen's edges when it does not fit there,
// with its lists, fields, directory window and buttons. False when something could not be
// built: then nothing is left open and the caller's settings are back.
bool lay_out(FileBox* fb, int col, int row) {
    set_box_defaults(fb);
    Defaults& d = ex_defaults;
    fbx_setup_dir(fb->dirname);
    fb->box = w_open(static_cast<int16_t>(col), static_cast<int16_t>(row), 30, 17);
    if (!fb->box) {
        if (col + 33 >= ex_crt_columns) col = ex_crt_columns - 34;
        if (row + 18 >= ex_crt_rows) row = ex_crt_rows - 19;
        fb->box = w_open(static_cast<int16_t>(col), static_cast<int16_t>(row), 30, 17);
        if (!fb->box) {
            d_put(fb->saved);
            return false;
        }
    }
    Window box = fb->box;
    s_activate(box, -1, -1, 0x7FFF, -1, s_wmove, EV_LPRESS);

    fb->fm = fbx_file_menu(box, fb->dirname);
    fb->dm = fb->fm ? fbx_dir_menu(box, fb->dirname) : nullptr;
    if (!fb->fm || !fb->dm) {
        fb->release();
        return false;
    }

    // Right shadows without frames: a frame would not fit the box's last rows.
    fb->ok = c_add_button(box, "   OK   ", 3, 15, BTN_FILE_OK, 0x200);
    fb->cancel = c_add_button(box, " CANCEL ", 16, 15, BTN_FILE_CANCEL, 0x200);
    f_termkeys(kFieldTerm);
    fb->ff = f_create("File: ", "______________________");
    // A name typed into the field replaces the one shown; editing keys edit it in place.
    if (fb->ff) f_startclear(fb->ff, 1);
    std::memset(fb->newname, '_', kFbxLen - 1);
    fb->newname[kFbxLen - 1] = '\0';
    fb->dfield = f_create("", fb->newname);
    // So does a path typed into the directory field: typed over a longer one, its tail stayed.
    if (fb->dfield) f_startclear(fb->dfield, 1);
    const int16_t pen = w_pencolor(box, static_cast<int16_t>(d.fpmptcolor));
    w_putsat(box, 1, 3, " Dir: ");
    w_pencolor(box, pen);

    d.wbrdtype = 0xFFFF;
    d.wshadow = 0;
    const int16_t bcol = w_info(box, WI_COLUMN), brow = w_info(box, WI_ROW);
    fb->dirwin = w_open(static_cast<int16_t>(bcol + 7), static_cast<int16_t>(brow + 3), 22, 1);
    if (!fb->dirwin || !fb->ff || !fb->dfield || !fb->ok || !fb->cancel) {
        if (fb->dirwin) w_close(fb->dirwin);
        fb->release();
        return false;
    }
    w_add_subwindow(box, fb->dirwin, nullptr);
    w_size(fb->dirwin, kFbxLen, 1);

    fbx_set_field(box, fb->ff, fb->filname, 1, 1);
    fbx_set_field(fb->dirwin, fb->dfield, fb->dirname, 0, 0);
    return true;
}

// Lists the directory now in fb->dirname (fb->newname names the entry chosen in it, empty for
// none) and shows it in the fields, the file name cleared. False when the lists cannot be
// rebuilt.
bool change_dir(FileBox* fb) {
    if (!fbx_newdir(fb->box, &fb->fm, &fb->dm, fb->dirname, fb->newname)) return false;
    fbx_set_field(fb->dirwin, fb->dfield, fb->dirname, 0, 0);
    fb->filname[0] = '\0';
    fbx_set_field(fb->box, fb->ff, fb->filname, 1, 1);
    return true;
}

bool within(Window w, Window ancestor) {
    for (; w; w = w_get_parent(w))
        if (w == ancestor) return true;
    return false;
}

// A press on none of the box's windows (its shadow is the box's own).
bool outside(const FileBox* fb, Window w) {
    return !within(w, m_getwindow(fb->fm)) && !within(w, m_getwindow(fb->dm)) && w != fb->dirwin &&
           !within(w, fb->box);
}

// A press outside only closes the box: taken, it goes on to nothing beneath, and its release
// goes with it when already queued.
void drop_release() {
    Mouse_State rel{};
    if (s_keyready() && s_getclick(&rel) != EV_LRELEASE) s_ungetkey(&rel);
}

// Lets the focused element take input until it ends; *key is the code that ended it (Enter in
// a field becomes Tab). False when the box must give up (a field cannot be edited, the lists
// cannot be rebuilt).
bool run_focused(FileBox* fb, Focus* focus, unsigned* key) {
    switch (*focus) {
    case Focus::FileField:
        *key = static_cast<Uword>(f_process(fb->box, 1, 1, fb->ff));
        if (*key == 0xFFFF) return false;
        if (*key != KEY_ESC) {
            f_getstring(fb->ff, fb->filname);
            rtrim(fb->filname);
            if (*key == KEY_ENTER) *key = KEY_TAB;
        }
        return true;
    case Focus::DirField:
        *key = static_cast<Uword>(f_process(fb->dirwin, 0, 0, fb->dfield));
        if (*key == 0xFFFF) return false;
        if (*key != KEY_ESC) {
            f_getstring(fb->dfield, fb->newname);
            rtrim(fb->newname);
            if (std::strcmp(fb->newname, fb->dirname) != 0) {
                copy(fb->dirname, fb->newname);
                fb->newname[0] = '\0';
                if (!change_dir(fb)) return false;
            }
            if (*key == KEY_ENTER) *key = KEY_TAB;
        }
        return true;
    case Focus::FileList:
    case Focus::DirList: {
        const bool files = *focus == Focus::FileList;
        Menu mn = files ? fb->fm : fb->dm;
        *key = fbx_domenu(mn, files ? fb->filname : fb->newname);
        if (*key == 0xFFFF) {
            // A press elsewhere ended the list: route it like any other press.
            Mouse_State peek{};
            if (s_keyready() && s_getclick(&peek) && (s_ungetkey(&peek), true) &&
                peek.event_code == EV_LPRESS)
                *key = EV_LPRESS;
            else
                *focus = files ? Focus::DirList : Focus::Ok;
        } else if (m_lastitem(mn) && !fbx_istab(*key)) {
            if (files)
                fbx_set_field(fb->box, fb->ff, fb->filname, 1, 1);
            else if (!change_dir(fb))
                return false;
        }
        return true;
    }
    case Focus::Ok:
    case Focus::Cancel:
        *key = s_getkey(&fb->ms);
        // The press is read here, so the routing of clicks never sees it: one outside closes
        // the box as from the other elements.
        if (*key == EV_LPRESS && outside(fb, fb->ms.window)) {
            drop_release();
            *key = KEY_ESC;
        }
        if (*key == KEY_SPACE || *key == KEY_ENTER)
            *key = *focus == Focus::Ok ? BTN_FILE_OK : BTN_FILE_CANCEL;
        return true;
    }
    return true;
}

// A left press (*key EV_LPRESS) with more events waiting: the focus goes to the element under it,
// a button's code (past the press's own release) becomes the key, and a press outside the box
// closes it as Esc. Any other mouse event that repeats is dropped.
void route_click(FileBox* fb, Focus* focus, unsigned* key) {
    if (*key == EV_LPRESS && s_keyready()) {
        Mouse_State ev{};
        const Uword next = past_release(s_getclick(&ev), &ev);
        if (next != EV_LPRESS) {
            *key = next;
            return;
        }
        s_ungetkey(&ev);
        // Scroll bars are sub-windows of the lists: a press on one goes to its list.
        if (within(ev.window, m_getwindow(fb->fm))) {
            *focus = Focus::FileList;
        } else if (within(ev.window, m_getwindow(fb->dm))) {
            *focus = Focus::DirList;
        } else if (ev.window == fb->dirwin) {
            *focus = Focus::DirField;
        } else if (within(ev.window, fb->box)) {
            if (ev.row == 1 && ev.col >= 1 && ev.col <= 28) {
                *focus = Focus::FileField;
            } else {
                if (ev.row == 3 && ev.col >= 1 && ev.col <= 28) *focus = Focus::DirField;
                *key = past_release(s_getkey(&fb->ms), &fb->ms);
            }
        } else {
            // Left queued, the press went on to what lies beneath (a pump, the Exit button).
            s_getclick(&ev);
            drop_release();
            *key = KEY_ESC;
        }
    } else if ((*key & EV_FIRST) == EV_FIRST && *key != 0xFFFF && s_keyready()) {
        // A repeat of the same mouse event is dropped.
        Mouse_State ev{};
        if (s_getclick(&ev) != *key) s_ungetkey(&ev);
    }
}

// Tab and its kin move the focus round the box; the buttons show when they have it.
void step_focus(FileBox* fb, Focus* focus, int by) {
    if (*focus == Focus::Ok) c_change(fb->ok, CI_FOCUS, 0, 1);
    if (*focus == Focus::Cancel) c_change(fb->cancel, CI_FOCUS, 0, 1);
    *focus = static_cast<Focus>((static_cast<int>(*focus) + by + kFocusCount) % kFocusCount);
    if (*focus == Focus::Ok) c_change(fb->ok, CI_FOCUS, 1, 1);
    if (*focus == Focus::Cancel) c_change(fb->cancel, CI_FOCUS, 1, 1);
}
} // namespace

unsigned file_box(char* directory, char* filename, int col, int row) {
    FileBox fb;
    copy(fb.dirname, directory);
    copy(fb.filname, filename);
    if (!lay_out(&fb, col, row)) return 0xFFFF;

    const Window oldfocus = s_setfocus(fb.box);
    Focus focus = Focus::FileField;
    unsigned key = 0;
    while (key != KEY_ESC && key != BTN_FILE_OK && key != BTN_FILE_CANCEL) {
        if (!run_focused(&fb, &focus, &key)) {
            key = 0xFFFF; // given up: nothing is handed back
            break;
        }
        route_click(&fb, &focus, &key);
        if (const int by = fbx_istab(key)) {
            step_focus(&fb, &focus, by);
            key = 0;
        }
    }

    if (key == BTN_FILE_OK) {
        std::strcpy(directory, fb.dirname);
        char* p = fbx_filepart(fb.dirname);
        if (*p == kSep)
            p[1] = '\0';
        else
            fb.dirname[0] = '\0';
        // A path too long to hand back whole is handed back as no name at all: cut short, it
        // could name another file.
        // A path typed from the root names its file alone: put after the box's directory it
        // named none ("File Not Found!" for a file that is there).
        const std::string path =
            fb.filname[0] == kSep ? std::string(fb.filname) : std::string(fb.dirname) + fb.filname;
        copy(filename, path.size() < size_t(kFbxLen) ? path : std::string());
    }
    s_setfocus(oldfocus);
    fb.release();
    return key;
}
