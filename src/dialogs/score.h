// The SCORE dialog: the selected loop's response figures, what started the response and when,
// and whether it has settled. It changes nothing, so it opens while the plant runs as well.
#pragma once
#include <string>
#include <vector>

#include "tune/response.h"
#include "tune/tracker.h"

// Help page of the dialog (showhelp).
constexpr int kHelpScore = 13;

void showscore();
// True while the dialog is open.
bool scoreopen();
// Rewrites the open dialog's figures from the responses as they stand; nothing when closed.
void scorerefresh();

// The dialog's twelve text rows for loop n's response, each 44 columns.
std::vector<std::string> scorelines(int n, const korval::responsetracker& tracker);
