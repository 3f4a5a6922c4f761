#pragma once
// Talks to the simulator that the binding has loaded (the same module), and
// spells argument words the way the simulator records them.

#include <cstdint>
#include <string>
#include <vector>

#include "device/device_library.h"

namespace vbx::testing {

inline std::string Sim(const std::string& command) {
  using Control = int32_t (*)(const char*, char*, uint32_t);
  auto control = reinterpret_cast<Control>(MyDLL().EntryPoint("ZHTSIM_Control"));
  std::vector<char> reply(1 << 20);
  control(command.c_str(), reply.data(), static_cast<uint32_t>(reply.size()));
  return reply.data();
}

// "@" and the hex bytes of `text` followed by its terminating zero byte.
inline std::string TextWord(const std::string& text) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out = "@";
  for (unsigned char c : text) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out + "00";
}

}  // namespace vbx::testing
