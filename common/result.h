#pragma once
// What a step that may fail gives back: its value, or the reason there is
// none, in the words a person reads. One way across the tree; no text
// parsed again, no out parameter, no "" that means success.

#include <optional>
#include <string>
#include <utility>

namespace tervalunx {

template <typename T>
class Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value is a success
  static Result Failure(std::string reason) {
    Result result;
    result.reason_ = std::move(reason);
    return result;
  }

  explicit operator bool() const { return value_.has_value(); }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return &*value_; }
  // Why there is no value; "" when there is one.
  const std::string& Reason() const { return reason_; }

 private:
  Result() = default;
  std::optional<T> value_;
  std::string reason_;
};

// A step with nothing to give but success.
struct Done {};
using Outcome = Result<Done>;

}  // namespace tervalunx
