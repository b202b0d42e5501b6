// Each toolkit file's part of tk_reset: its file-level state back to the values the program
// starts with. tk_reset (reset.cpp) calls them once every window is closed.
#pragma once

void tk_reset_settings();     // settings.cpp: settings, error state, colour schemes
void tk_reset_screen();       // screen.cpp: display state, set-up flags, image, cursor, fonts
void tk_reset_compose();      // windows_compose.cpp: repaint batching
void tk_reset_graph_saves();  // windows_gsave.cpp: graphics saves still held
void tk_reset_events();       // events.cpp: key ring, event queue, idle, focus, mouse
void tk_reset_hotkeys();      // events_hotkeys.cpp: hot keys and their switch
void tk_reset_regions();      // events_regions.cpp: the region serial count
void tk_reset_scrollbars();   // events_drag.cpp: scroll bars
void tk_reset_fields();       // fields.cpp: insert and scroll switches, fields without a window
void tk_reset_field_editor(); // fields_edit.cpp: editing keys, help hook, field in editing
void tk_reset_controls();     // controls.cpp: controls and field controls in editing
void tk_reset_menus();        // menus.cpp: every menu and item, selection, help hook
