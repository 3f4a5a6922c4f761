#include "service/port_in_use.h"

#include <charconv>
#include <string>

#include "platform/port_probe.h"

namespace vbx {
namespace {

// White space as netstat's columns use it: blank, tab, line feed, form feed,
// carriage return (not vertical tab).
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True when `line` holds `address` as a whole column: at the start or after
// white space, and followed by white space. ("10.0.0.0:80 " holds
// "0.0.0.0:80 " only as a tail, which is another address.)
bool HoldsAddress(std::string_view line, std::string_view address) {
  for (size_t at = line.find(address); at != std::string_view::npos;
       at = line.find(address, at + 1)) {
    const size_t end = at + address.size();
    if ((at == 0 || IsSpace(line[at - 1])) && end < line.size() && IsSpace(line[end])) return true;
  }
  return false;
}

}  // namespace

int FindListenerPid(std::string_view listing, int portNumber) {
  const std::string port = std::to_string(portNumber);
  std::string kept;
  while (!listing.empty()) {
    const size_t end = listing.find('\n');
    const std::string_view line =
        listing.substr(0, end == std::string_view::npos ? listing.size() : end + 1);
    listing.remove_prefix(line.size());
    if (HoldsAddress(line, "0.0.0.0:" + port) || HoldsAddress(line, "127.0.0.1:" + port)) {
      kept += line;
    }
  }
  // The first match of "\s\d+\s": a digit run with white space right before
  // and after it. Scanned by hand: the pattern is this small, and std::regex
  // trips GCC 12's uninitialised-use warning in sanitizer builds.
  for (size_t at = 0; at + 2 < kept.size(); ++at) {
    if (!IsSpace(kept[at]) || !IsDigit(kept[at + 1])) continue;
    size_t end = at + 1;
    while (end < kept.size() && IsDigit(kept[end])) ++end;
    if (end == kept.size() || !IsSpace(kept[end])) continue;
    int pid = -1;
    const auto [ptr, ec] = std::from_chars(kept.data() + at + 1, kept.data() + end, pid);
    return ec == std::errc() && ptr == kept.data() + end ? pid : -1;
  }
  return -1;
}

int portInUse(int portNumber) {
  const std::optional<std::string> listing = platform::ListTcpListeners(portNumber);
  if (!listing) return -1;
  return FindListenerPid(*listing, portNumber);
}

}  // namespace vbx
