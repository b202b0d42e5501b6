// The host: backend choice, input scripts, waiting, screenshots.
#include "platform/host.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/cp437.h"
#include "platform/headless.h"
#include "platform/internal.h"
#include "platform/script.h"
#include "platform/video.h"

namespace pc {
namespace {

// In headless runs a busy program (wake-up time already due) still sees time move by this
// much per wait, so pacing loops progress deterministically.
constexpr uint64_t kBusyQuantum = 1000;
// A headless program that leaves scripted keys unread this long (virtual) has stalled.
constexpr uint64_t kStallLimit = 3600ull * 1000000;
// Quit requests a program may ignore after its script ended before the run is abandoned.
constexpr int kMaxQuitCalls = 1000;
// Taking the window system's events reads its socket, which costs far more than a step of
// the plant: a busy program (fast mode) pumps at most once in this many microseconds.
constexpr int64_t kPumpInterval = 1000;

struct Host {
    std::unique_ptr<detail::Backend> backend;
    bool started = false;
    void (*quit_hook)() = nullptr;
    bool (*score_hook)(const std::string&) = nullptr;
    int64_t wake = -1;      // absolute usec_now64, -1: only on input
    int64_t pumped_at = -1; // usec_now64 of the last pump, -1: none yet
    uint64_t waited_serial = 0;
    // Script state.
    std::vector<ScriptCommand> script;
    std::string script_name;
    size_t next = 0;
    bool loaded = false;
    int64_t wait_until = -1;
    uint64_t unread_since = 0;
    int quit_calls = 0;
};
Host H;

[[noreturn]] void fail(const std::string& msg) {
    std::fflush(stdout);
    std::fprintf(stderr, "korval: %s\n", msg.c_str());
    std::exit(2);
}

bool input_read() {
    return detail::kb_empty() && !detail::mouse_unread();
}

// Takes the host's waiting events, unless that was done less than kPumpInterval ago.
void pump_if_due() {
    const int64_t now = int64_t(usec_now64());
    if (H.pumped_at >= 0 && now >= H.pumped_at && now - H.pumped_at < kPumpInterval) return;
    H.backend->pump();
    H.pumped_at = now;
}

// The program's wake-up time has come: it has a step to take, which goes before presenting.
bool wake_due() {
    return H.wake >= 0 && int64_t(usec_now64()) >= H.wake;
}

void run(const ScriptCommand& c) {
    auto where = [&] { return H.script_name + ":" + std::to_string(c.line); };
    switch (c.kind) {
    case ScriptCommand::Key:
    case ScriptCommand::Type:
        for (int k : c.keys)
            detail::kb_push(k);
        break;
    case ScriptCommand::Move:
        detail::mouse_host_move(c.x, c.y);
        detail::mouse_set_unread(true);
        break;
    case ScriptCommand::Click:
    case ScriptCommand::Press:
    case ScriptCommand::Release:
        detail::mouse_host_move(c.x, c.y);
        if (c.kind != ScriptCommand::Release) detail::mouse_host_button(c.button, true);
        if (c.kind != ScriptCommand::Press) detail::mouse_host_button(c.button, false);
        detail::mouse_set_unread(true);
        break;
    case ScriptCommand::Wait:
        H.wait_until = int64_t(usec_now64() + c.usec);
        break;
    case ScriptCommand::Shot:
        if (!host_write_png(c.path)) fail(where() + ": cannot write " + c.path);
        break;
    case ScriptCommand::Text:
        if (!host_write_text(c.path)) fail(where() + ": cannot write " + c.path);
        break;
    case ScriptCommand::Score:
        if (!H.score_hook) fail(where() + ": this program keeps no scores");
        if (!H.score_hook(c.path)) fail(where() + ": cannot write " + c.path);
        break;
    }
}

// Takes script lines while every earlier input has been read and no wait is pending. Called
// only when the program waits for input, so a line is taken once the program has finished
// reacting to the one before (a busy program waits without sleeping after each pass of its
// loop, and takes its next line there).
void step_script() {
    if (H.wait_until >= 0 && int64_t(usec_now64()) >= H.wait_until) H.wait_until = -1;
    while (H.next < H.script.size() && H.wait_until < 0 && input_read()) {
        run(H.script[H.next++]);
        H.unread_since = usec_now64();
    }
}

bool script_done() {
    return H.next >= H.script.size() && H.wait_until < 0 && input_read();
}

void load_script_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(std::string("cannot read script ") + path);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    if (!parse_script(ss.str(), path, &H.script, &error)) fail(error);
    H.script_name = path;
    H.next = 0;
    H.loaded = true;
}

void stop_backend() {
    H.backend.reset();
    H.started = false;
}

void fresh_state(bool virtual_time) {
    detail::video_reset();
    detail::graphics_reset();
    detail::keyboard_reset();
    detail::mouse_reset_state();
    detail::clock_reset(virtual_time);
    void (*hook)() = H.quit_hook;
    bool (*score)(const std::string&) = H.score_hook;
    H = Host{};
    H.quit_hook = hook;
    H.score_hook = score;
    H.waited_serial = detail::input_serial();
}

} // namespace

namespace detail {
void host_ensure_started() {
    if (!H.started) host_start();
}
void host_events_taken() {
    H.pumped_at = int64_t(usec_now64());
}
void host_request_quit() {
    ++H.quit_calls;
    if (H.quit_hook) {
        H.quit_hook();
        return;
    }
    std::fflush(stdout);
    std::fprintf(stderr, "korval: the input ended and no quit hook is installed\n");
    std::exit(3);
}
} // namespace detail

bool host_start() {
    if (H.started) return host_has_display();
    const char* video = std::getenv("KORVAL_VIDEO");
    bool headless = video && std::strcmp(video, "headless") == 0;
    if (video && !headless && std::strcmp(video, "sdl") != 0)
        std::fprintf(stderr, "korval: KORVAL_VIDEO=%s is not sdl or headless; using sdl\n", video);
    fresh_state(headless);
    H.backend = headless ? detail::make_headless_backend() : detail::make_sdl_backend();
    H.started = true;
    if (const char* script = std::getenv("KORVAL_SCRIPT"); script && *script)
        load_script_file(script);
    return host_has_display();
}

void host_stop() {
    stop_backend();
}
bool host_has_display() {
    detail::host_ensure_started();
    return H.backend && H.backend->has_display();
}
bool host_is_headless() {
    detail::host_ensure_started();
    return H.backend && H.backend->headless();
}

void host_poll() {
    detail::host_ensure_started();
    if (!H.backend) return;
    pump_if_due();
    if (!wake_due()) H.backend->present(false);
}

void host_wait() {
    detail::host_ensure_started();
    if (!H.backend) return;
    pump_if_due();
    step_script();
    uint64_t serial = detail::input_serial();
    if (serial != H.waited_serial) {
        // Input arrived since the program last waited: let it look first.
        H.waited_serial = serial;
        H.backend->present(false);
        return;
    }
    if (detail::mouse_unread()) {
        // The program waited again without asking the mouse: the event has passed it by.
        detail::mouse_set_unread(false);
        step_script();
        H.waited_serial = detail::input_serial();
        return;
    }
    bool headless = H.backend->headless();
    // A headless run has no other input, so the end of its script ends the program as Exit.
    // In a window a script only leads the way (a demonstration, a test's first steps): when
    // it is done the user carries on, and the program ends as the user ends it.
    if (headless && script_done()) {
        if (H.quit_calls >= kMaxQuitCalls) fail("the program did not end after its script");
        detail::host_request_quit();
        return;
    }
    int64_t now = int64_t(usec_now64());
    int64_t deadline = H.wake;
    if (H.wait_until >= 0 && (deadline < 0 || H.wait_until < deadline)) deadline = H.wait_until;
    if (headless) {
        if (deadline < 0) {
            std::string at;
            if (H.next > 0) at.append(":").append(std::to_string(H.script[H.next - 1].line));
            fail((H.script_name.empty() ? std::string("input") : H.script_name + at) +
                 ": stalled: the program waits but does not read its input");
        }
        if (deadline <= now) deadline = now + int64_t(kBusyQuantum);
        if (H.wait_until >= 0 && deadline > H.wait_until) deadline = H.wait_until;
        if (!detail::kb_empty() && uint64_t(deadline) - H.unread_since > kStallLimit)
            fail(H.script_name + ": stalled: the program does not read its keys");
    }
    if (!headless && deadline >= 0 && deadline <= now) {
        // Busy (fast mode): nothing to sleep for; show what the last pass drew, when due.
        if (H.wake >= 0 && now >= H.wake) H.wake = -1;
        H.backend->present(false);
        return;
    }
    // What the program drew before it waits is shown first; a wake-up that comes due in the
    // sleep returns before presenting, so that the program's step is not held up.
    H.backend->present(false);
    H.backend->sleep_until(deadline);
    now = int64_t(usec_now64());
    if (H.wake >= 0 && now >= H.wake) H.wake = -1;
    step_script();
    if (deadline < 0 || now < deadline) H.backend->present(false);
}

void host_wake_after(int64_t usec) {
    H.wake = usec < 0 ? -1 : int64_t(usec_now64()) + usec;
}

void host_present() {
    detail::host_ensure_started();
    if (H.backend) H.backend->present(false);
}

void host_set_quit_hook(void (*hook)()) {
    H.quit_hook = hook;
}
void host_set_score_hook(bool (*hook)(const std::string& path)) {
    H.score_hook = hook;
}

bool host_write_png(const std::string& path) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    detail::render_screen(&px, &w, &h);
    return detail::write_png(path, px, w, h, video_get_mode() == 0x11);
}

bool host_write_text(const std::string& path) {
    std::vector<uint16_t> cells;
    int cols = 0, rows = 0;
    detail::screen_cells(&cells, &cols, &rows);
    std::string out;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            out += cp437_to_utf8(uint8_t(cells[size_t(r) * cols + c] & 0xFF));
        out += '\n';
    }
    std::ofstream f(path, std::ios::binary);
    f << out;
    return bool(f.flush());
}

uint32_t host_random_seed() {
    if (const char* s = std::getenv("KORVAL_SEED"); s && *s) {
        char* end = nullptr;
        unsigned long long v = std::strtoull(s, &end, 10);
        if (!*end) return uint32_t(v);
    }
    // A headless run is reproducible unless asked otherwise.
    if (host_is_headless()) return 1;
    return uint32_t(std::time(nullptr));
}

// ---- headless control for tests ----

void headless_start() {
    stop_backend();
    H.quit_hook = nullptr;
    H.score_hook = nullptr;
    fresh_state(true);
    H.backend = detail::make_headless_backend();
    H.started = true;
}

namespace detail {
void host_start_with(std::unique_ptr<Backend> backend) {
    stop_backend();
    H.quit_hook = nullptr;
    fresh_state(true);
    H.backend = std::move(backend);
    H.started = true;
}
} // namespace detail

void headless_key(int pc_code) {
    detail::host_ensure_started();
    detail::kb_push(pc_code);
}

void headless_mouse(int x, int y, int buttons) {
    detail::host_ensure_started();
    detail::mouse_host_move(x, y);
    for (int b = 0; b < 3; ++b)
        detail::mouse_host_button(b, (buttons >> b) & 1);
    detail::mouse_set_unread(true);
}

void headless_advance(uint64_t usec) {
    detail::host_ensure_started();
    if (detail::clock_is_virtual()) detail::clock_advance(usec);
}

bool headless_load_script(const std::string& text, std::string* error) {
    std::vector<ScriptCommand> cmds;
    std::string err;
    if (!parse_script(text, "script", &cmds, &err)) {
        if (error) *error = err;
        return false;
    }
    detail::host_ensure_started();
    H.script = std::move(cmds);
    H.script_name = "script";
    H.next = 0;
    H.wait_until = -1;
    H.loaded = true;
    return true;
}

bool headless_script_done() {
    return script_done();
}
int headless_script_lines_taken() {
    return int(H.next);
}

} // namespace pc
