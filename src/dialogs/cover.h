// Windows that stay open while the plant runs (SCORE, the TOOLS menu) cover the view: the idle
// tick goes on taking trend samples but draws them only once the view shows again.
#pragma once

bool viewcovered();

// Covers the view for its lifetime.
class viewcover {
  public:
    viewcover();
    ~viewcover();
    viewcover(const viewcover&) = delete;
    viewcover& operator=(const viewcover&) = delete;
};
