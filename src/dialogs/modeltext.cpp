#include "dialogs/modeltext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/globals.h"
#include "tune/lambda.h"

std::string hms(double t) {
    // Past 9999:59:59 (fast mode gets there in minutes) the time goes on in days, in the ten
    // characters the status rows and Identify's Step row have for it: "416d 16:40", and from
    // 1,000 days "1000d 07h". It stops at the most those hold; a time past every number (a
    // huge rate from a damaged file) is past the most too.
    constexpr double kMost = 99999.0 * 86400 + 23 * 3600 + 3599;
    const long long n = t > 0.0 ? static_cast<long long>(std::min(t, kMost)) : 0;
    const long long days = n / 86400, hours = n % 86400 / 3600, minutes = n % 3600 / 60;
    char text[48];
    if (n < 10000LL * 3600)
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", n / 3600, minutes, n % 60);
    else if (days < 1000)
        std::snprintf(text, sizeof text, "%lldd %02lld:%02lld", days, hours, minutes);
    else
        std::snprintf(text, sizeof text, "%lldd %02lldh", days, hours);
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
