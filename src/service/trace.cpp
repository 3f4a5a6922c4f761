/*
 * Implements the console trace and the logger. The logger's file writer is shared state under
 * log_mutex: SetLogFileWriter installs it and LogPrint uses it.
 */
#include "service/trace.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

#include "platform/console.h"
#include "platform/local_time.h"

namespace vbx {
namespace {

std::mutex log_mutex;
std::function<bool(std::string_view)> log_file_writer;  // guarded by log_mutex

}  // namespace

void Trace(std::string_view line) {
  std::string text;
  // The line is built whole first, so the text and its line feed go out in one write.
  text.reserve(line.size() + 1);
  text.append(line);
  text += '\n';
  platform::WriteStdout(text);
}

void TraceRaw(std::string_view text) { platform::WriteStdout(text); }

std::string LogTimePrefix() {
  const std::tm t = platform::LocalTime(std::time(nullptr));
  char buffer[80];  // room for any int the fields may hold
  std::snprintf(buffer, sizeof buffer, "%04d/%02d/%02d %02d:%02d:%02d ", t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  return buffer;
}

void LogPrint(std::string_view message) {
  std::string line = LogTimePrefix();
  line.append(message);
  // The prefix makes line non-empty, so only the ending decides; a "\r\n" message already ends in
  // '\n'.
  if (line.empty() || line.back() != '\n') line += '\n';
  std::lock_guard lock(log_mutex);
  if (!log_file_writer) {
    platform::WriteStderr(line);
    return;
  }
  // A failed file write also skips standard output, so the console never shows a line the file
  // lacks.
  if (log_file_writer(line)) platform::WriteStdout(line);
}

void LogFatal(std::string_view message) {
  LogPrint(message);
  std::exit(1);
}

void SetLogFileWriter(std::function<bool(std::string_view)> file_writer) {
  std::lock_guard lock(log_mutex);
  log_file_writer = std::move(file_writer);
}

}  // namespace vbx
