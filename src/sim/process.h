// Process models and the plant step.
#pragma once

// Change of each loop's process for this step, on the process's own value (before
// dead time and noise); delta0 also moves plant.tanknowvol.
double delta0();
double delta1();
double delta2();

// One simulation step of the whole plant: loops 0, 1, 2, each input stage and,
// in AUTO, its controller.
void plantsim();
