#pragma once
// "ZHT_RecordFile" and "ZHT_Conference": query types answered with the
// out-buffer's text as the reply's result, file names from member "e", and
// the per-channel recording start guard.
//
// The guard keeps RecordTime (wall-clock ms of the last accepted start) and
// RecordIDs (result of the last call that reached the device, query excepted)
// for 32 channel slots; channels outside 0..31 share slot 0. Both tables are
// guarded by one lock that is never held across a device call; they live for
// the whole run and are never cleared.

#include <cstdint>

#include "protocol/command_table.h"

namespace vbx {

CommandOutcome RecordFileCommand(const Para& para, int32_t tokenid);
CommandOutcome ConferenceCommand(const Para& para, int32_t tokenid);

// The clock the guard reads: milliseconds since 1970-01-01 UTC. The system's
// calendar clock unless replaced (tests only); nullptr restores it.
using WallClockMs = int64_t (*)();
void SetRecordWallClock(WallClockMs clock);

}  // namespace vbx
