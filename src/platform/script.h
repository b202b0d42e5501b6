// Input scripts: one command per line, taken as the program polls for input.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct ScriptCommand {
    enum Kind { Key, Type, Click, Press, Release, Move, Wait, Shot, Text, Score } kind = Key;
    std::vector<int> keys; // Key, Type: PC key codes
    int x = 0, y = 0;      // mouse commands, screen pixels
    int button = 0;        // 0 left, 1 right, 2 middle
    uint64_t usec = 0;     // Wait
    std::string path;      // Shot, Text, Score
    int line = 0;          // 1-based line in the script
};

// The PC code of a key name ("Enter", "F1", "Alt-X", "Ctrl-Left", "a", ...); -1 if unknown.
int script_key_code(const std::string& name);

// Parses a whole script. On a malformed line returns false with a message naming the
// script, the line number and the line.
bool parse_script(const std::string& text, const std::string& name, std::vector<ScriptCommand>* out,
                  std::string* error);

} // namespace pc
