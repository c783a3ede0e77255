#pragma once

// A view of an answer that is made a slice at a time (a table's rows, a code block's lines), so
// that no step of making it holds the window long.
class AskSliced {
 public:
  virtual ~AskSliced() = default;
  virtual bool isComplete() const = 0;
  // Makes the next slice and shows it with the others.
  virtual void makeMore() = 0;
};
