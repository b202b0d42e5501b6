// A fixed ring of N items that can be filled at either end: the key ring and the event queue.
#pragma once

template <class T, int N> class Ring {
  public:
    bool empty() const { return read_ == write_ && !full_; }
    bool full() const { return full_; }

    // False (and nothing stored) when the ring is full.
    bool push_back(const T& item) {
        if (full_) return false;
        items_[write_] = item;
        write_ = (write_ + 1) % N;
        full_ = write_ == read_;
        return true;
    }
    // Puts an item before the others, to be read next.
    bool push_front(const T& item) {
        if (full_) return false;
        read_ = (read_ + N - 1) % N;
        items_[read_] = item;
        full_ = write_ == read_;
        return true;
    }
    // The oldest item; only when not empty.
    T pop() {
        T item = items_[read_];
        read_ = (read_ + 1) % N;
        full_ = false;
        return item;
    }
    void clear() {
        read_ = write_ = 0;
        full_ = false;
    }

  private:
    T items_[N];
    int read_ = 0, write_ = 0;
    bool full_ = false;
};
