#include "files/datalog.h"

#include <cstdint>

#include "display/gwin.h"
#include "files/csvlog.h"
#include "files/names.h"
#include "platform/clock.h"
#include "sim/globals.h"
#include "sim/plant.h"
#include "toolkit/windows.h"

using files_detail::cstr;

std::FILE* lfp = nullptr;
long logrowswritten = 0;
std::time_t (*logclock)() = nullptr;

namespace {
// Rows end in CR LF on every host, so the stream is binary and the line ends are ours.
constexpr const char* kEol = "\r\n";

const char* const kTags[9] = {"LIC1000SP", "LIC1000PV", "LIC1000PO", "PIC2000SP", "PIC2000PV",
                              "PIC2000PO", "FIC3000SP", "FIC3000PV", "FIC3000PO"};
const char* const kDescs[9] = {"Tank Level SP",    "Tank Level PV",    "Tank Level PO",
                               "Pressure Loop SP", "Pressure Loop PV", "Pressure Loop PO",
                               "Flow Loop SP",     "Flow Loop PV",     "Flow Loop PO"};
const char* const kUnits[9] = {"Inches", "Inches", "Percent", "PSI",    "PSI",
                               "Percent", "GPM",   "GPM",     "Percent"};

void blankline(std::FILE* f) { std::fprintf(f, " %s", kEol); }

void failed_stream() {
    std::fclose(lfp);
    lfp = nullptr;
}

// The open log is a CSV log (its name ended in ".csv" when it was opened).
bool csv = false;
// A CSV log of 0 points logs until it is finished, without a count.
bool endless() { return csv && numlogpts == 0; }

}  // namespace

void writeheader() {
    lfp = std::fopen(cstr(logfname), "wb");
    if (!lfp) {
        logdata = 0;
        return;
    }
    ctrlogpts = 0;
    logrowswritten = 0;
    csv = csvlogname(cstr(logfname));
    if (csv) {
        if (!csvwrite(lfp, csvheader())) {
            failed_stream();
            ctrlogpts = numlogpts;
        }
        return;
    }
    // The host's calendar: the local time, or in a headless run its own fixed calendar, so two
    // headless runs of one script write the same log.
    std::tm tmv = pc::local_time_now();
    if (logclock) {
        const std::time_t now = logclock();
        localtime_r(&now, &tmv);
    }
    char date[16], clock[16];
    std::strftime(date, sizeof date, "%m/%d/%y", &tmv);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &tmv);

    std::FILE* f = lfp;
    std::fprintf(f, "Date=%s%s", date, kEol);
    std::fprintf(f, "Time=%s%s", clock, kEol);
    std::fprintf(f, "Client=KORVAL%s", kEol);
    std::fprintf(f, "NoPts=%d%s", static_cast<int>(numlogpts), kEol);
    std::fprintf(f, "Ts=%f%s", plant.tloop, kEol);
    std::fprintf(f, "Alias=1.0%s", kEol);
    std::fprintf(f, "XUnits=sec%s", kEol);
    blankline(f);
    for (int n = 0; n < 9; ++n) std::fprintf(f, "Tag[%d]=%s%s", n + 1, kTags[n], kEol);
    blankline(f);
    for (int n = 0; n < 9; ++n) std::fprintf(f, "Desc[%d]=%s%s", n + 1, kDescs[n], kEol);
    blankline(f);
    for (int n = 0; n < 9; ++n) {
        const loopdef& l = plant.loop[n / 3];
        const double v[3] = {l.sphi, l.pvhi, l.pohi};
        std::fprintf(f, "PvHi[%d]=%f%s", n + 1, v[n % 3], kEol);
    }
    blankline(f);
    for (int n = 0; n < 9; ++n) {
        const loopdef& l = plant.loop[n / 3];
        const double v[3] = {l.splo, l.pvlo, l.polo};
        std::fprintf(f, "PvLo[%d]=%f%s", n + 1, v[n % 3], kEol);
    }
    blankline(f);
    for (int n = 0; n < 9; ++n) std::fprintf(f, "PvUnits[%d]=%s%s", n + 1, kUnits[n], kEol);
    blankline(f);
    for (int n = 0; n < 9; ++n)
        std::fprintf(f, "Status[%d]=%s%s", n + 1, plant.loop[n / 3].status ? "Auto" : "Manual",
                     kEol);
    blankline(f);
    std::fprintf(f, "[Data]%s", kEol);
    // A header that does not reach the disk is a log that cannot be written: end it now.
    if (std::fflush(f) != 0 || std::ferror(f)) {
        failed_stream();
        ctrlogpts = numlogpts;
    }
}

void writedata() {
    if (!lfp) return;
    if (csv) {
        if (csvwrite(lfp, csvrow(plant, static_cast<double>(clkcnt) * plant.tloop))) {
            ++logrowswritten;
        } else {
            failed_stream();
            ctrlogpts = static_cast<decltype(ctrlogpts)>(numlogpts - 1);
        }
        return;
    }
    const loopdef* l = plant.loop;
    std::fprintf(lfp, "%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f,%7.3f%s", l[0].sp, l[0].pv,
                 l[0].po, l[1].sp, l[1].pv, l[1].po, l[2].sp, l[2].pv, l[2].po, kEol);
    if (std::ferror(lfp)) {
        failed_stream();
        ctrlogpts = static_cast<decltype(ctrlogpts)>(numlogpts - 1);
    } else {
        ++logrowswritten;
    }
}

void writefooter() {
    if (!lfp) return;
    std::fclose(lfp);
    lfp = nullptr;
}

std::string logcounttext() {
    char text[32];
    if (endless()) std::snprintf(text, sizeof text, "%4ld", logrowswritten);
    else std::snprintf(text, sizeof text, "%4d", static_cast<int>(numlogpts - ctrlogpts));
    return text;
}

void logstep() {
    if (logdata != 1) return;
    if (endless() && lfp != nullptr) {
        writedata();
        w_putsat(mainwin, 10, 1, logcounttext().c_str());
    } else if (!endless() && ctrlogpts < numlogpts) {
        writedata();
        ++ctrlogpts;
        w_putsat(mainwin, 10, 1, logcounttext().c_str());
    } else {
        writefooter();
        logdata = 0;
    }
}
