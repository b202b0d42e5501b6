// The file selection box: a file name field, an editable directory field, the list of matching
// files, the list of subdirectories (and drives where the host has them), OK and CANCEL.
#pragma once
#include <cstdint>

#include "toolkit/fields.h"
#include "toolkit/menus.h"
#include "toolkit/windows.h"

// Room for a pattern or a path in the box, terminator included: 256, as host paths run long.
constexpr int kFbxLen = 256;
// Longest name a list offers: the file field holds 22 characters, so a longer name could not
// be handed back whole.
constexpr int kFbxNameMax = 22;

// `directory` and `filename` hold kFbxLen characters each. Returns BTN_FILE_OK (the two are
// updated), BTN_FILE_CANCEL, KEY_ESC (Esc or a click outside), or 0xFFFF when the box cannot
// be built.
unsigned file_box(char* directory, char* filename, int col, int row);

void fbx_setup_dir(char* directory);
char* fbx_filepart(char* path);
Menu fbx_file_menu(Window box, char* path);
Menu fbx_dir_menu(Window box, char* path);
int fbx_add_disks(Menu menu);
int fbx_has_drive(int drive);
// False when the lists cannot be rebuilt (both are then null).
bool fbx_newdir(Window box, Menu* f_menu, Menu* d_menu, char* directory, char* newdir);
unsigned fbx_domenu(Menu mn, char* buffer);
void fbx_set_field(Window wd, Field f, const char* value, int col, int row);
int fbx_istab(unsigned key);
