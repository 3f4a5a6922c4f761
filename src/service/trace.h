#pragma once
// The two outputs of the service.
//
// Console trace: lines on standard output without date or time.
// Logger: lines prefixed with the local "YYYY/MM/DD hh:mm:ss " that go to the
// log file and then standard output once setLog has found the monthly file,
// and to standard error before that (or when the file can't be opened).
//
// Every line is written with a single write, so concurrent lines never mix.
// All functions are safe to call from any thread.

#include <concepts>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

namespace vbx {

// Writes `line` and a line feed to standard output.
void Trace(std::string_view line);

// Writes `text` to standard output exactly as given (no line end added).
void TraceRaw(std::string_view text);

// Logger: writes the date prefix and `message`, adding a line feed when the
// message does not end with one ("\r\n" endings are kept as they are).
void LogPrint(std::string_view message);

// LogPrint, then ends the process with exit status 1.
[[noreturn]] void LogFatal(std::string_view message);

// Makes the logger write each line to `file_writer` first and, when that
// write succeeded, to standard output. `file_writer` returns false on failure.
// Called once by setLog during start-up.
void SetLogFileWriter(std::function<bool(std::string_view)> file_writer);

// Formats a log line's date prefix for the current local time: "2024/03/07 14:05:09 ".
std::string LogTimePrefix();

// --- Line composition ------------------------------------------------------
// Operands are texts (anything convertible to std::string_view) or numbers.

namespace detail {
template <class T>
constexpr bool kIsText = std::is_convertible_v<const T&, std::string_view>;

template <class T>
std::string OperandText(const T& value) {
  if constexpr (kIsText<T>) {
    return std::string(std::string_view(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else {
    return value.ToText();  // records and errors provide their own text form
  }
}
}  // namespace detail

// Line style: one blank between every two operands, a line feed at the end.
template <class... Args>
std::string LineStyle(const Args&... args) {
  std::string out;
  bool first = true;
  ((out += (first ? "" : " "), out += detail::OperandText(args), first = false), ...);
  out += '\n';
  return out;
}

// Print style: operands joined directly, with a blank only between two
// neighbouring operands that are both non-text. No line end is added.
template <class... Args>
std::string PrintStyle(const Args&... args) {
  std::string out;
  bool previous_non_text = false;
  bool first = true;
  auto add = [&](const auto& value) {
    constexpr bool non_text = !detail::kIsText<std::decay_t<decltype(value)>>;
    if (!first && non_text && previous_non_text) out += ' ';
    out += detail::OperandText(value);
    previous_non_text = non_text;
    first = false;
  };
  (add(args), ...);
  return out;
}

}  // namespace vbx
