// A Cancel already waiting in the progress box: for the length of the scope the box comes on
// screen at once, an outer range is open, and a Cancel is posted to the box, so the first long
// operation that reports progress asks whether to stop. The clock is a manual one meanwhile.
#pragma once

class PendingProgressCancel {
 public:
  PendingProgressCancel();
  ~PendingProgressCancel();
  PendingProgressCancel(const PendingProgressCancel&) = delete;
  PendingProgressCancel& operator=(const PendingProgressCancel&) = delete;
  // False when no progress box exists to take the Cancel.
  bool Armed() const { return armed_; }

 private:
  bool armed_ = false;
};
