// The lambda auto-tune dialogs: first-order loops and the integrating level loop.
#pragma once
#include "toolkit/fields.h"
#include "toolkit/windows.h"

// The open auto-tune dialog's window (null while none is open).
extern Window form;

void calctuning();
void tuneother();
void tunelevel();
// After-edit callbacks of the auto-tune fields.
int16_t recalcother(Field field);
int16_t recalclevel1(Field field);
int16_t recalclevel2(Field field);
int16_t recalclevel3(Field field);
