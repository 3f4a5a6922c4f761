/*
 * Handles one request. It traces the raw text with the storage password redacted, reads the
 * envelope and runs the act through the command table. A numeric outcome is turned into a reply,
 * with both the result and the reply traced, while a finished reply text from a command is
 * returned untraced.
 */
#include "protocol/dispatcher.h"

#include <variant>

#include "protocol/command_table.h"
#include "protocol/envelope.h"
#include "protocol/redact.h"
#include "protocol/replies.h"
#include "protocol/result_codes.h"
#include "service/trace.h"

namespace vbx {

std::string DealRequest(std::string_view req) {
  TraceRaw(LineStyle("收到JSON:", RedactStoragePassword(req)));

  EnvelopeReading reading = ReadEnvelope(req);
  // A read error or a missing or null para gives the fixed refusal reply, and no command runs.
  if (!reading.error.empty() || !reading.envelope.Para) {
    TraceRaw(LineStyle("json unmarshal error:", reading.error.empty() ? "<nil>" : reading.error));
    return std::string(kReplyRefused);
  }
  const data& envelope = reading.envelope;

  CommandOutcome outcome = RunCommand(envelope.Act, *envelope.Para, envelope.Tokenid);
  if (auto* finished = std::get_if<std::string>(&outcome)) return std::move(*finished);

  const int32_t result = std::get<int32_t>(outcome);
  TraceRaw(LineStyle("返回值:", result));
  // Two integers always make a reply, so the "返回值jsonerr:" path with
  // kReplyUnwritable can't arise here.
  std::string reply = WriteResp(result, envelope.Tokenid);
  TraceRaw(LineStyle("返回值json:", reply));
  return reply;
}

}  // namespace vbx
