// The control language of the simulator: one command per line, shared by
// ZHTSIM_Control, the control port and zhtsim-ctl. See README.md.
#include <charconv>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sim_device.h"

namespace zhtsim {
namespace {

// Returned verbatim by "help".
constexpr char kHelp[] =
    "ring CH NUMBER | offhook CH | hangup CH | dtmf CH DIGITS |\n"
    "event CH TYPE HANDLE RESULT [DATA | hex:BYTES] |\n"
    "block NAME MS | result NAME VALUE|off | fill NAME HEX|off |\n"
    "calls [NAME] | clear | state | help\n";

// Accepts only if the whole string is consumed. "12x", "" and "+5" fail, and for unsigned T so
// does "-1".
template <class T>
std::optional<T> ParseNumber(const std::string& text) {
  T value{};
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Two hex digits per byte, with no prefix. "4142" gives two bytes, an odd length such as "414" is
// refused, and "" gives an empty string.
std::optional<std::string> ParseHex(const std::string& hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    unsigned value = 0;
    auto [ptr, ec] = std::from_chars(hex.data() + i, hex.data() + i + 2, value, 16);
    if (ec != std::errc() || ptr != hex.data() + i + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// A number that parses but fails ValidChannel is refused the same way as a non-number.
std::optional<uint32_t> ParseChannel(const std::string& text) {
  auto channel = ParseNumber<uint32_t>(text);
  if (!channel || !ValidChannel(*channel)) return std::nullopt;
  return channel;
}

// The text after the first `count` words of `line`.
std::string RestAfterWords(const std::string& line, int count) {
  size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos) return "";
    pos = line.find_first_of(" \t", pos);
    if (pos == std::string::npos) return "";
  }
  pos = line.find_first_not_of(" \t", pos);
  return pos == std::string::npos ? "" : line.substr(pos);
}

bool Fail(std::string* reply, const std::string& why) {
  *reply = "error: " + why + "\n";
  return false;
}

bool Ok(std::string* reply) {
  *reply = "ok\n";
  return true;
}

}  // namespace

bool RunControlCommand(const std::string& raw_line, std::string* reply) {
  std::string line = raw_line;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  if (words.empty()) return Fail(reply, "empty command");
  const std::string& verb = words[0];
  const size_t argc = words.size() - 1;

  if (verb == "help") {
    *reply = kHelp;
    return true;
  }
  if (verb == "state") {
    *reply = StateText();
    return true;
  }
  if (verb == "clear") {
    ClearRecordedCallsAndOverrides();
    return Ok(reply);
  }
  if (verb == "calls") {
    std::string text;
    for (const auto& call : RecordedCalls(argc >= 1 ? words[1] : "")) text += call + "\n";
    *reply = text;
    return true;
  }
  if (verb == "ring" || verb == "offhook" || verb == "hangup" || verb == "dtmf") {
    const bool needs_text = verb == "ring" || verb == "dtmf";
    // ring and dtmf take exactly CH and one TEXT word, so a ring number or a DTMF string cannot
    // contain blanks. offhook and hangup take only CH.
    if (argc != (needs_text ? 2u : 1u))
      return Fail(reply, "usage: " + verb + " CH" + (needs_text ? " TEXT" : ""));
    auto channel = ParseChannel(words[1]);
    if (!channel) return Fail(reply, "bad channel");
    // Checked after parsing, so usage and channel errors are reported even while the device is
    // closed.
    if (!IsOpen()) return Fail(reply, "device not open");
    if (verb == "ring") {
      // The call-log entry is added before the ring event is posted.
      AddCallLogEntry(*channel, words[2]);
      PostEvent(*channel, kEvRing, 0, 0, words[2]);
    } else if (verb == "dtmf") {
      // One DTMF event is posted per character, in order. For example, "12#" posts three events.
      for (char digit : words[2]) PostEvent(*channel, kEvDtmf, 0, 0, std::string(1, digit));
    } else {
      SetHook(*channel, verb == "offhook");
    }
    return Ok(reply);
  }
  if (verb == "event") {
    if (argc < 4) return Fail(reply, "usage: event CH TYPE HANDLE RESULT [DATA]");
    auto channel = ParseChannel(words[1]);
    auto type = ParseNumber<int32_t>(words[2]);
    auto handle = ParseNumber<int32_t>(words[3]);
    auto result = ParseNumber<int32_t>(words[4]);
    if (!channel || !type || !handle || !result) return Fail(reply, "bad number");
    // DATA is cut from the raw line rather than from `words`, so blanks inside it survive. The
    // "hex:" prefix switches to raw bytes, which may include characters that whitespace splitting
    // would lose.
    std::string data = RestAfterWords(line, 5);
    if (data.rfind("hex:", 0) == 0) {
      auto bytes = ParseHex(data.substr(4));
      if (!bytes) return Fail(reply, "bad hex data");
      data = *bytes;
    }
    if (!IsOpen()) return Fail(reply, "device not open");
    PostEvent(*channel, *type, *handle, *result, data);
    return Ok(reply);
  }
  if (verb == "block" || verb == "result" || verb == "fill") {
    if (argc != 2) return Fail(reply, "usage: " + verb + " NAME VALUE");
    const std::string& name = words[1];
    if (name.rfind("ZHT_", 0) != 0) return Fail(reply, "not an entry point name");
    // Starts from the name's current override, so block, result and fill accumulate. Each command
    // changes only its own field and writes the whole override back.
    Override override = GetOverride(name);
    if (verb == "block") {
      auto ms = ParseNumber<uint32_t>(words[2]);
      if (!ms) return Fail(reply, "bad milliseconds");
      override.block_ms = *ms;
    } else if (verb == "result") {
      // "off" removes the forced result instead of parsing a number.
      if (words[2] == "off") {
        override.result.reset();
      } else {
        auto value = ParseNumber<int32_t>(words[2]);
        if (!value) return Fail(reply, "bad result");
        override.result = *value;
      }
    } else if (words[2] == "off") {
      override.fill.reset();
    } else {
      auto bytes = ParseHex(words[2]);
      if (!bytes) return Fail(reply, "bad hex bytes");
      override.fill = *bytes;
    }
    SetOverride(name, override);
    return Ok(reply);
  }
  return Fail(reply, "unknown command (try help)");
}

}  // namespace zhtsim
