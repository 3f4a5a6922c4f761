#include <cstdio>
#include <ctime>

#include "platform/file_access.h"
#include "platform/local_time.h"
#include "service/paths.h"
#include "service/startup.h"
#include "service/trace.h"

namespace vbx {

void setLog() {
  const std::tm now = platform::LocalTime(std::time(nullptr));
  char name[64];
  std::snprintf(name, sizeof name, "log_%04d%02d.txt", now.tm_year + 1900, now.tm_mon + 1);

  // Binary mode: the lines carry their own "\r\n" or "\n" and must reach the
  // file unchanged on every platform.
  std::FILE* file = platform::OpenFile(getPrefixPath() + name, "a+b", nullptr);
  if (file == nullptr) return;  // the logger stays on standard error
  // Unbuffered, so each line is one write at the end of the file, even when
  // two copies of the service append to the same month's file.
  std::setvbuf(file, nullptr, _IONBF, 0);
  SetLogFileWriter([file](std::string_view line) {
    return std::fwrite(line.data(), 1, line.size(), file) == line.size();
  });
}

}  // namespace vbx
