#include "files/datalog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "display/gwin.h"
#include "display/shell.h"
#include "files/csvlog.h"
#include "files/names.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "sim/globals.h"
#include "sim/plant.h"
#include "toolkit/windows.h"

using files_detail::cstr;

std::FILE* lfp = nullptr;
long logrowswritten = 0;
std::time_t (*logclock)() = nullptr;
int16_t logstopped = 0;

namespace {
// Rows end in CR LF on every host, so the line ends are ours.
constexpr const char* kEol = "\r\n";

const char* const kTags[9] = {"LIC1000SP", "LIC1000PV", "LIC1000PO", "PIC2000SP", "PIC2000PV",
                              "PIC2000PO", "FIC3000SP", "FIC3000PV", "FIC3000PO"};
const char* const kDescs[9] = {"Tank Level SP",    "Tank Level PV",    "Tank Level PO",
                               "Pressure Loop SP", "Pressure Loop PV", "Pressure Loop PO",
                               "Flow Loop SP",     "Flow Loop PV",     "Flow Loop PO"};
const char* const kUnits[9] = {"Inches",  "Inches", "Percent", "PSI",    "PSI",
                               "Percent", "GPM",    "GPM",     "Percent"};

// Where the last whole write into the open log ended: a failed write is cut back to it.
off_t logend = 0;

// One line of fixed text.
void line(std::string& s, const char* text) {
    s += text;
    s += kEol;
}

// One formatted line; the formats are all ours, and a value of any size gets its room.
template <typename... Args> void linef(std::string& s, const char* format, Args... args) {
    char small[128];
    const int n = std::snprintf(small, sizeof small, format, args...);
    if (n < 0) return;
    if (size_t(n) < sizeof small) {
        s.append(small, size_t(n));
    } else {
        std::string big(size_t(n) + 1, '\0');
        std::snprintf(big.data(), big.size(), format, args...);
        s.append(big.data(), size_t(n));
    }
    s += kEol;
}

// Opens the log for writing without waiting and only as a plain file: a FIFO would wait for a
// reader (or kill the program when the reader leaves), a device is no log. -1 when refused.
int openlog(const char* name) {
    struct stat st {};
    if (::stat(name, &st) == 0 && (!S_ISREG(st.st_mode) || !pc::may_write(name))) return -1;
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::ftruncate(fd, 0) != 0 ||
        ::fcntl(fd, F_SETFL, 0) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// An existing file with something in it that does not begin as a log of ours does: a classic
// log's first line, or a CSV log's whole header (a score file begins "time_s," too).
bool holdsotherthanlog(const char* name) {
    struct stat st {};
    if (::stat(name, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return false;
    std::FILE* f = std::fopen(name, "rb");
    if (!f) return true; // what it holds cannot be told: kept
    const std::string header = csvheader();
    std::string head(header.size(), '\0');
    head.resize(std::fread(head.data(), 1, head.size(), f));
    std::fclose(f);
    return head.rfind("Date=", 0) != 0 && head != header;
}

// Why a log may not be written to `name`, or null: it replaces an earlier log of its name,
// never another file the user keeps, and never takes the configurations' own extension (a log
// of that name replaced a saved plant with rows that Read then loaded as one).
const char* whynolog(const char* name) {
    if (files_detail::hasextension(name, ".dat"))
        return "Log not started: .dat files are configurations";
    if (holdsotherthanlog(name)) return "Log not started: that file exists and holds no log";
    return nullptr;
}

void closelog() {
    if (lfp) std::fclose(lfp);
    lfp = nullptr;
}

// The open log is a CSV log (its name ended in ".csv" when it was opened).
bool csv = false;
// A CSV row's time: the simulated time at the end of its step (SCORE's; the status row shows the
// time before the step), until the program's clock starts again (Reset, Read, a new rate or
// zoom); from there the rows carry on from the last one, a step of the new rate apart, so the
// time column of one log never turns back.
struct CsvClock {
    bool started = false;
    double offset = 0.0; // added to the program's time since its latest restart
    double last = 0.0;   // the time of the latest row
    double next(double now, double tloop) {
        if (started && !(now + offset > last)) offset = last + tloop - now;
        if (!std::isfinite(offset)) offset = 0.0;
        // A time past the largest number (a controller rate a damaged file made huge) stands
        // at the last one the column could hold.
        double t = now + offset;
        if (!std::isfinite(t)) t = started ? last : 0.0;
        started = true;
        last = t;
        return last;
    }
} csvclock;

// A CSV log of 0 points logs until it is finished, without a count.
bool endless() {
    return csv && numlogpts == 0;
}

// A write failed: the log ends here and says so, on the status row and in a message box.
void stoplog() {
    closelog();
    logdata = 0;
    logstopped = 1;
    w_putsat(mainwin, 1, 1, "Logging: stopped");
    shell.waitmessage("Error Writing File!");
}
} // namespace

std::tm logtime() {
    // The host's calendar: the local time, or in a headless run its own fixed calendar, so two
    // headless runs of one script write the same log.
    std::tm tmv = pc::local_time_now();
    if (logclock) {
        const std::time_t now = logclock();
        localtime_r(&now, &tmv);
    }
    return tmv;
}

std::string logheader(const plantdef& p, const std::tm& tmv, int points) {
    char date[16], clock[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &tmv);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &tmv);

    std::string s;
    linef(s, "Date=%s", date);
    linef(s, "Time=%s", clock);
    line(s, "Client=KORVAL");
    linef(s, "NoPts=%d", points);
    linef(s, "Ts=%f", p.tloop);
    line(s, "Alias=1.0");
    line(s, "XUnits=sec");
    line(s, " ");
    for (int n = 0; n < 9; ++n)
        linef(s, "Tag[%d]=%s", n + 1, kTags[n]);
    line(s, " ");
    for (int n = 0; n < 9; ++n)
        linef(s, "Desc[%d]=%s", n + 1, kDescs[n]);
    line(s, " ");
    for (int n = 0; n < 9; ++n) {
        const loopdef& l = p.loop[n / 3];
        const double v[3] = {l.sphi, l.pvhi, l.pohi};
        linef(s, "PvHi[%d]=%f", n + 1, v[n % 3]);
    }
    line(s, " ");
    for (int n = 0; n < 9; ++n) {
        const loopdef& l = p.loop[n / 3];
        const double v[3] = {l.splo, l.pvlo, l.polo};
        linef(s, "PvLo[%d]=%f", n + 1, v[n % 3]);
    }
    line(s, " ");
    for (int n = 0; n < 9; ++n)
        linef(s, "PvUnits[%d]=%s", n + 1, kUnits[n]);
    line(s, " ");
    for (int n = 0; n < 9; ++n)
        linef(s, "Status[%d]=%s", n + 1, p.loop[n / 3].status ? "Auto" : "Manual");
    line(s, " ");
    line(s, "[Data]");
    return s;
}

std::string logrow(const plantdef& p) {
    const loopdef* l = p.loop;
    std::string s;
    linef(s, "%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f", l[0].sp, l[0].pv, l[0].po,
          l[1].sp, l[1].pv, l[1].po, l[2].sp, l[2].pv, l[2].po);
    return s;
}

bool writelog(const std::string& text) {
    if (!lfp) return false;
    const int fd = ::fileno(lfp);
    ssize_t n;
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(text.size())) {
        logend += n;
        return true;
    }
    // A part of the text got there: take it back, so the file ends with a whole line.
    if (n > 0 && ::ftruncate(fd, logend) == 0) ::lseek(fd, logend, SEEK_SET);
    return false;
}

void writeheader() {
    logstopped = 0;
    const char* refused = whynolog(cstr(logfname));
    if (refused) {
        logdata = 0;
        shell.waitmessage(refused);
        return;
    }
    const int fd = openlog(cstr(logfname));
    lfp = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!lfp) {
        if (fd >= 0) ::close(fd);
        logdata = 0;
        return;
    }
    ctrlogpts = 0;
    logend = 0;
    logrowswritten = 0;
    csv = csvlogname(cstr(logfname));
    csvclock = {};
    if (!writelog(csv ? csvheader() : logheader(plant, logtime(), numlogpts))) stoplog();
}

void writedata() {
    if (!lfp) return;
    // A row carries its step's time: the plant after clkcnt steps.
    const std::string row =
        csv ? csvrow(plant, csvclock.next(static_cast<double>(clkcnt) * plant.tloop, plant.tloop))
            : logrow(plant);
    if (writelog(row))
        ++logrowswritten;
    else
        stoplog();
}

void writefooter() {
    closelog();
}

std::string logcounttext() {
    char text[32];
    if (endless())
        std::snprintf(text, sizeof text, "%4ld", logrowswritten);
    else
        // A count lowered below the rows already logged ends the log at the next step.
        std::snprintf(text, sizeof text, "%4d", std::max(0, numlogpts - ctrlogpts));
    return text;
}

void logstep() {
    if (logdata != 1) return;
    if (endless()) {
        writedata();
        if (logdata != 1) return; // the row could not be written and the log stopped
        // Counted as a counted log counts them, so a count given later takes in these rows too.
        ctrlogpts = static_cast<int16_t>(std::min<long>(logrowswritten, INT16_MAX));
        w_putsat(mainwin, 10, 1, logcounttext().c_str());
    } else if (ctrlogpts < numlogpts) {
        writedata();
        if (logdata != 1) return;
        ++ctrlogpts;
        w_putsat(mainwin, 10, 1, logcounttext().c_str());
    } else {
        writefooter();
        logdata = 0;
    }
}
