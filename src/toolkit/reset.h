// The whole toolkit back to the state the program starts with.
#pragma once

// Closes every window (freeing what they own), frees every menu, field and graphics save,
// and returns every toolkit global and file-level setting to its start-up value: settings,
// errors, colour schemes, display state, key ring, event queue, hot keys, mouse state,
// editing keys. The platform is left alone (the host keeps its screen, mouse and clock).
void tk_reset();
