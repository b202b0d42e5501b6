/*
 * Builds the CSV log's header and rows as strings; the caller writes them.
 */
#include "files/csvlog.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "files/names.h"

namespace {
void number(std::string& row, double v) {
    row += ',';
    // The longest finite double takes 314 characters: sign, 309 digits, point, three decimals.
    char text[400];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 3);
    if (r.ec == std::errc()) row.append(text, r.ptr);
}
} // namespace

bool csvlogname(const char* name) {
    return files_detail::hasextension(name, ".csv");
}

std::string csvheader() {
    std::string h = "time_s";
    // Same column order as csvrow; datalog.cpp compares this whole header to recognise a log it
    // may overwrite.
    for (const char* tag : looptags)
        for (const char* what : {"_SP", "_PV", "_PO", "_MODE"})
            h.append(",").append(tag).append(what);
    return h + "\n";
}

std::string csvrow(const plantdef& plant, double t) {
    std::string row;
    number(row, t);
    // Drops the comma number() put before the time, the first column.
    row.erase(0, 1);
    for (const loopdef& l : plant.loop) {
        number(row, l.sp);
        number(row, l.pv);
        number(row, l.po);
        row += l.status != 0 ? ",AUTO" : ",MANL";
    }
    return row + "\n";
}
