#include "dialogs/modeltext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/globals.h"
#include "tune/lambda.h"

std::string hms(double t) {
    const long long n =
        (std::isfinite(t) && t > 0.0) ? static_cast<long long>(std::min(t, 9.0e15)) : 0;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", n / 3600, (n % 3600) / 60, n % 60);
    return text;
}

std::string modelline() {
    if (!usingidentified()) return "Model: configured";
    const int n = curloop >= 0 && curloop <= 2 ? curloop : 0;
    return "Model: identified at " + hms(korval::identified[n].at);
}

const char* pvunit(int n) {
    switch (n) {
    case 0:
        return "in";
    case 1:
        return "PSI";
    case 2:
        return "GPM";
    default:
        return "";
    }
}
