// Console keyboard: the BIOS-like ring of PC key codes the hosts fill.
#include "platform/keyboard.h"

#include <deque>

#include "platform/host.h"
#include "platform/internal.h"

namespace pc {
namespace {
std::deque<int> g_keys;
int g_scan = -1;  // scan code still owed after a 0
uint64_t g_serial = 0;
// Bounds typed-ahead keys as the BIOS ring does (but roomier: scripts type whole lines).
constexpr size_t kMaxKeys = 4096;
}  // namespace

namespace detail {
void keyboard_reset() {
    g_keys.clear();
    g_scan = -1;
}
void kb_push(int code) {
    if (code <= 0 || code > 0xFFFF || g_keys.size() >= kMaxKeys) return;
    g_keys.push_back(code);
    note_input();
}
bool kb_empty() { return g_keys.empty() && g_scan < 0; }
uint64_t input_serial() { return g_serial; }
void note_input() { ++g_serial; }
}  // namespace detail

bool kb_hit() {
    host_poll();
    return !detail::kb_empty();
}

int kb_getch() {
    if (g_scan >= 0) {
        int s = g_scan;
        g_scan = -1;
        return s;
    }
    host_poll();
    if (g_keys.empty()) return -1;
    int code = g_keys.front();
    g_keys.pop_front();
    if (code < 256) return code;
    g_scan = code >> 8;
    return 0;
}

}  // namespace pc
