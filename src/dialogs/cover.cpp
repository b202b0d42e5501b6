#include "dialogs/cover.h"

namespace {
int covers = 0; // a menu item may open SCORE over the menu: they nest
}

bool viewcovered() {
    return covers > 0;
}
viewcover::viewcover() {
    ++covers;
}
viewcover::~viewcover() {
    --covers;
}
