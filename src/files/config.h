// Configuration files: the 3364-byte image of `plant` followed by the user valve curve `vlv[4]`.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

constexpr std::size_t kConfigBytes = 3364;

// Read command: pick a file in the file box and load it, with messages on failure.
void altreadfile();
// Silent load of a named configuration (start-up, command line, Reset).
void loadcmdfile(const char* fnam);
// Save command: ask for a short name and write `<name>.dat` into the current directory.
void altwritefile();

// The plant an exercise (/X) was given, as start-up loaded it: Reset inside the exercise goes
// back to it instead of default.dat, which would swap the hidden process for another. Kept in
// memory, so a later Save over the exercise's file does not change it.
void keepexerciseplant();
// Puts the kept plant, vlv[4] and `fname` back; false, with nothing changed, when none is kept.
bool restoreexerciseplant();

// Results of the two file cores below.
enum ConfigResult { CONFIG_OK = 0, CONFIG_NOT_FOUND, CONFIG_UNREADABLE, CONFIG_UNWRITABLE };

// Loads the configuration named `name` over `plant` and `vlv[4]` and copies the name into
// `fname`. A short file replaces only the bytes it has; a missing or unopenable one, or one
// whose reading fails, changes nothing. `whole`, when given, tells after CONFIG_OK whether the
// file held exactly one configuration (neither short nor long).
ConfigResult readconfig(const char* name, bool* whole = nullptr);
// Writes the configuration to `name` in the current directory (through a symbolic link, to
// the link's target). The old file and `fname` stay as they were unless every byte reached
// the disk. Refused: a name holding a path separator or starting with '.', a file that is not
// a plain one, and a file or folder whose mode does not let the user write it.
ConfigResult saveconfig(const char* name);
// Writes the image to an open stream and flushes it; false when any byte did not get through.
bool writeimage(std::FILE* f);
// The base-name rule of the Save dialog: the field text up to its first '.' or blank, then
// ".dat".
std::string savename(const char* field);
