// Read-only window listing the selected loop's valve table.
#pragma once

void showcurve();
