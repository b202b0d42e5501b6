// Console keyboard: the BIOS-like ring of PC key codes the hosts fill.
#include "platform/keyboard.h"

#include <deque>

#include "platform/host.h"
#include "platform/internal.h"

namespace pc {
namespace {
std::deque<int> pending_keys;
int owed_scan = -1; // scan code still owed after a 0
uint64_t key_serial = 0;
// Bounds typed-ahead keys as the BIOS ring does (but roomier: scripts type whole lines).
constexpr size_t kMaxKeys = 4096;
} // namespace

namespace detail {
void keyboard_reset() {
    pending_keys.clear();
    owed_scan = -1;
}
void kb_push(int code) {
    if (code <= 0 || code > 0xFFFF || pending_keys.size() >= kMaxKeys) return;
    pending_keys.push_back(code);
    note_input();
}
bool kb_empty() {
    return pending_keys.empty() && owed_scan < 0;
}
uint64_t input_serial() {
    return key_serial;
}
void note_input() {
    ++key_serial;
}
} // namespace detail

bool kb_hit() {
    host_poll();
    return !detail::kb_empty();
}

int kb_getch() {
    if (owed_scan >= 0) {
        int s = owed_scan;
        owed_scan = -1;
        return s;
    }
    host_poll();
    if (pending_keys.empty()) return -1;
    int code = pending_keys.front();
    pending_keys.pop_front();
    if (code < 256) return code;
    owed_scan = code >> 8;
    return 0;
}

} // namespace pc
