/*
 * Turns the text of an input script into ScriptCommand records, one for each line that is neither
 * blank nor a comment. parse_script splits a line into a command word and the rest, checks the
 * arguments for that command, and stops at the first line that fails. Key names go through
 * script_key_code, which gives the same style of code as the keyboard ring: a character, or a scan
 * code shifted left by 8. Nothing is carried from one call to the next.
 */
#include "platform/script.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/cp437.h"

namespace pc {
namespace {

// Ignores case. The casts matter because tolower is undefined for negative char values, which
// bytes of UTF-8 text can be.
bool iequal(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

struct Named {
    const char* name;
    int code;
};
// Codes below 256 are characters; the rest carry the scan code in the high byte, so Up is 0x48 <<
// 8.
constexpr Named kNames[] = {
    {"Enter", 13},         {"Esc", 27},           {"Tab", 9},
    {"Shift-Tab", 0x0F00}, {"Space", 32},         {"Backspace", 8},
    {"Up", 0x4800},        {"Down", 0x5000},      {"Left", 0x4B00},
    {"Right", 0x4D00},     {"Home", 0x4700},      {"End", 0x4F00},
    {"PgUp", 0x4900},      {"PgDn", 0x5100},      {"Ins", 0x5200},
    {"Del", 0x5300},       {"Ctrl-Left", 0x7300}, {"Ctrl-Right", 0x7400},
    {"Ctrl-Up", 0x8D00},   {"Ctrl-Down", 0x9100}, {"Ctrl-Home", 0x7700},
    {"Ctrl-End", 0x7500},  {"Ctrl-PgUp", 0x8400}, {"Ctrl-PgDn", 0x7600},
};

// Scan codes of the letter keys, A to Z.
constexpr int kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Takes digits only, so a sign or a decimal point fails. The limit of six characters keeps atoi
// within int before the range test. `*out` is untouched on failure.
bool parse_int(const std::string& s, int lo, int hi, int* out) {
    if (s.empty() || s.size() > 6) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    int v = std::atoi(s.c_str());
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string t; in >> t;)
        w.push_back(t);
    return w;
}

} // namespace

// Tries single characters first, then the name table, Alt-letter and F1 to F10. A lone blank is
// refused; that key is written as Space. An empty name matches nothing and gives -1.
int script_key_code(const std::string& name) {
    if (name.size() == 1) {
        unsigned char c = static_cast<unsigned char>(name[0]);
        return c > 32 && c < 127 ? c : -1;
    }
    // A single non-ASCII character of code page 437, written in UTF-8.
    std::vector<uint8_t> cp;
    if (static_cast<unsigned char>(name[0]) >= 0x80 && utf8_to_cp437(name, &cp) && cp.size() == 1)
        return cp[0];
    for (const auto& n : kNames)
        if (iequal(name, n.name)) return n.code;
    // Alt-x and Alt-X both give 0x2D00, the scan code at index 23 of the table.
    if (name.size() == 5 && iequal(name.substr(0, 4), "Alt-") &&
        std::isalpha(static_cast<unsigned char>(name[4])))
        return kLetterScan[std::toupper(static_cast<unsigned char>(name[4])) - 'A'] << 8;
    if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f')) {
        int n = 0;
        // F1 gives 0x3B00 and F10 gives 0x4400. F11 and above fall outside the range and give -1.
        if (parse_int(name.substr(1), 1, 10, &n)) return (0x3A + n) << 8;
    }
    return -1;
}

// `out` is emptied first. On failure it still holds the commands parsed before the bad line, so
// the result must be checked before the list is used. `error` is written only on failure.
bool parse_script(const std::string& text, const std::string& name, std::vector<ScriptCommand>* out,
                  std::string* error) {
    out->clear();
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so the number in a message is the
        // line's place in the script.
        ++number;
        // getline leaves the carriage return of a CRLF line, which would otherwise end up in typed
        // text.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t start = raw.find_first_not_of(" \t");
        if (start == std::string::npos || raw[start] == '#') continue;
        std::string line = raw.substr(start);
        size_t sp = line.find_first_of(" \t");
        std::string cmd = line.substr(0, sp);
        // The argument text: everything after the single separator following the command.
        std::string rest = sp == std::string::npos ? "" : line.substr(sp + 1);
        std::vector<std::string> args = words(rest);
        ScriptCommand c;
        c.line = number;
        std::string why;
        if (cmd == "key") {
            c.kind = ScriptCommand::Key;
            int code = args.size() == 1 ? script_key_code(args[0]) : -1;
            if (code < 0)
                why = "unknown key";
            else
                c.keys.push_back(code);
        } else if (cmd == "type") {
            c.kind = ScriptCommand::Type;
            std::vector<uint8_t> chars;
            if (rest.empty())
                why = "nothing to type";
            else if (!utf8_to_cp437(rest, &chars))
                why = "text not in code page 437";
            // Typed text comes from `rest` rather than `args`, so repeated and trailing blanks are
            // typed too. A tab inside it is refused as a control character. Only the first reason
            // is kept.
            for (uint8_t ch : chars) {
                if (ch < 32 && why.empty()) why = "control character in text";
                c.keys.push_back(ch);
            }
        } else if (cmd == "click" || cmd == "press" || cmd == "release" || cmd == "move") {
            c.kind = cmd == "click"     ? ScriptCommand::Click
                     : cmd == "press"   ? ScriptCommand::Press
                     : cmd == "release" ? ScriptCommand::Release
                                        : ScriptCommand::Move;
            // Only a move takes no button; the other mouse commands use the left one when none is
            // named.
            size_t most = c.kind == ScriptCommand::Move ? 2 : 3;
            // The count is tested first, so the later branches can index `args` without a check of
            // their own.
            if (args.size() < 2 || args.size() > most)
                why = "expected X Y";
            else if (!parse_int(args[0], 0, 639, &c.x) || !parse_int(args[1], 0, 479, &c.y))
                why = "position outside the screen";
            else if (args.size() == 3) {
                if (args[2] == "left")
                    c.button = 0;
                else if (args[2] == "right")
                    c.button = 1;
                else if (args[2] == "middle")
                    c.button = 2;
                else
                    why = "button must be left, right or middle";
            }
        } else if (cmd == "wait") {
            c.kind = ScriptCommand::Wait;
            char* end = nullptr;
            // `end` is set only when there is exactly one argument, and the count test below comes
            // before `*end` is read. A value such as 5x fails because `end` stops at the x; 0.5
            // becomes 500000 microseconds.
            double s = args.size() == 1 ? std::strtod(args[0].c_str(), &end) : -1;
            // Up to a virtual day; anything else is a typing slip, not a plan.
            if (args.size() != 1 || *end || !std::isfinite(s) || s < 0 || s > 86400)
                why = "expected SECONDS (0 to 86400)";
            else
                c.usec = uint64_t(std::llround(s * 1e6));
        } else if (cmd == "shot" || cmd == "text" || cmd == "score") {
            c.kind = cmd == "shot"   ? ScriptCommand::Shot
                     : cmd == "text" ? ScriptCommand::Text
                                     : ScriptCommand::Score;
            // The whole rest of the line is the path, so a file name may contain blanks; only
            // trailing ones are cut.
            c.path = rest;
            while (!c.path.empty() && (c.path.back() == ' ' || c.path.back() == '\t'))
                c.path.pop_back();
            if (c.path.empty()) why = "expected FILE";
        } else {
            why = "unknown command";
        }
        // Each branch above just sets `why`, so this one place builds the message, such as demo:3:
        // unknown key: key Foo. The rejected command is dropped, whatever it had gathered.
        if (!why.empty()) {
            *error = name + ":" + std::to_string(number) + ": " + why + ": " + line;
            return false;
        }
        out->push_back(std::move(c));
    }
    return true;
}

} // namespace pc
