#pragma once

#include <memory>

// A value most carriers lack, shared between the copies of what carries it (a process entry is
// copied into every list that shows it) and compared by value.
template <typename T>
class SharedValue {
 public:
  SharedValue() = default;
  explicit SharedValue(T value) : m_value(std::make_shared<const T>(std::move(value))) {}

  explicit operator bool() const { return bool(m_value); }
  const T& operator*() const { return *m_value; }
  const T* operator->() const { return m_value.get(); }
  const T* get() const { return m_value.get(); }

  bool operator==(const SharedValue& other) const {
    if (m_value == other.m_value) return true;
    return m_value && other.m_value && *m_value == *other.m_value;
  }

 private:
  std::shared_ptr<const T> m_value;
};
