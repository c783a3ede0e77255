#pragma once

// A view of an answer that, far from sight, lets most of its memory go and keeps its height; it
// is laid out again (made again) when it comes near.
class AskParkable {
 public:
  virtual ~AskParkable() = default;
  virtual void park() = 0;
  virtual void unpark() = 0;
  virtual bool isParked() const = 0;
  // The height it needs at `width` as it is now.
  virtual int heightAt(int width) const = 0;
};
