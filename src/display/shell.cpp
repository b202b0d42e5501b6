/*
 * Gives the shell hooks do-nothing defaults, callable before others are assigned.
 */
#include "display/shell.h"

namespace {
void no_message(const char*) {}
void no_action() {}
void no_help(int) {}
} // namespace

ShellHooks shell = {no_message, no_action, no_help, no_action};
