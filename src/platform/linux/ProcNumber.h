#pragma once

#include <QByteArrayView>

#include <charconv>

namespace ProcNumber {

// A whole field of kernel text as a number: an empty field or a trailing byte is no number.
template <typename T>
bool parse(QByteArrayView text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && !text.isEmpty();
}

}  // namespace ProcNumber
