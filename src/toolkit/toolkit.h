// The whole window toolkit: settings and colours, screen, windows, events, fields, controls,
// menus, and the reset of it all.
#pragma once
#include "toolkit/controls.h"
#include "toolkit/events.h"
#include "toolkit/fields.h"
#include "toolkit/menus.h"
#include "toolkit/reset.h"
#include "toolkit/screen.h"
#include "toolkit/settings.h"
#include "toolkit/windows.h"
