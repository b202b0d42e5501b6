#include "toolkit/reset.h"

#include "toolkit/internal/reset.h"
#include "toolkit/windows.h"

void tk_reset() {
    // Windows first: closing them frees their controls, fields, regions, scroll bars and bound
    // hot keys, and puts the display back as it was found. What no window owned goes next.
    w_closeall();
    tk_reset_menus();
    tk_reset_graph_saves();
    tk_reset_controls();
    tk_reset_fields();
    tk_reset_field_editor();
    tk_reset_scrollbars();
    tk_reset_events();
    tk_reset_hotkeys();
    tk_reset_regions();
    tk_reset_compose();
    tk_reset_screen();
    tk_reset_settings();
}
