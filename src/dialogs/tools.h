// The TOOLS menu (Alt-T): the bump-test and tuning tools, each a dialog of its own.
#pragma once

// Shows the menu confined like a dialog and runs the tool chosen; Esc chooses none.
void alttools();
