// File-system services: directory search, current directory, program path search, drives.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {
enum : uint8_t {
    FA_NORMAL = 0x00,
    FA_RDONLY = 0x01,
    FA_HIDDEN = 0x02,
    FA_SYSTEM = 0x04,
    FA_LABEL = 0x08,
    FA_DIREC = 0x10,
    FA_ARCH = 0x20
};
constexpr char kPathSep = '/';

struct ffblk {
    std::string ff_name;
    uint8_t ff_attrib = 0;
    uint32_t ff_fsize = 0;
    // search state
    std::vector<std::string> names_;
    std::vector<uint8_t> attrs_;
    std::vector<uint32_t> sizes_;
    size_t next_ = 0;
};
// Classic rules: normal files always match; hidden, system and directory entries only when
// their bit is in `attrib`. Wildcards case-insensitive, "*.*" matches every name.
// Returns 0 and fills the first match, -1 when none.
int findfirst(const char* pathname, ffblk* blk, int attrib);
int findnext(ffblk* blk);
// As findfirst with FA_DIREC added, but only the entries with the directory attribute; the
// files of the directory then cost no look-up.
int finddirs(const char* pathname, ffblk* blk, int attrib);
bool wildcard_match(const char* pattern, const char* name);

std::string current_dir(); // absolute, with a trailing separator only at the root
bool change_dir(const char* path);
int current_drive();           // 0 = A:; Linux has none: returns -1
bool drive_present(int drive); // always false on Linux
// Program search: the name itself when it exists, else each directory of PATH; empty if none.
std::string search_path(const char* name);

// Whether the file's mode lets this user read (may_read) or write (may_write) it. Root, whom
// the system lets past every mode, is held to the mode too: it needs at least one of the read
// or write bits, as it needs an execute bit to run a file. A read-only file system says no.
bool may_read(const char* path);
bool may_write(const char* path);
// The path a write to `name` reaches: `name` itself unless it is a symbolic link, else the
// link's final target (which may not exist yet). Empty for a loop of links.
std::string link_target(const char* name);
} // namespace pc
