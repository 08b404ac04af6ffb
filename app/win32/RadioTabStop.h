#pragma once
#include "app/win32/WindowsHeaders.h"

// The route radios are one stop of the Tab order, and it is the checked
// one: the template marks the first with WS_GROUP | WS_TABSTOP, and this
// moves WS_TABSTOP to whichever of `first` and `second` is checked, so that
// Tab lands on the chosen route and the arrow keys move between the two.
void TabStopOnCheckedRadio(HWND dialog, int first, int second);

// Marks the access key (Alt+letter) in the captions the template gives the
// update button and the radios.
void MarkAccessKeys(HWND dialog);
