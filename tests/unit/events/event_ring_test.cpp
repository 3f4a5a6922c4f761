/*
 * Tests the event ring that the device callback feeds. ProcEventCallback prints one trace line per
 * event to stdout and stores the event as a JSON text in a fixed ring of kEventRingSize slots.
 * FetchNextEvent serves each stored event once, oldest first, and gives nullopt when the reader
 * has caught up. GetEventCounters exposes the write and read counts. MarkDeviceOpened restarts
 * both counts at slot zero, and TakeDeviceOpen reports that once. The ring and its counters are
 * module-wide, so every test starts by marking the device opened.
 */
#include "events/event_ring.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

namespace vbx {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Data is inserted without escaping, so callers pass it already in its JSON-escaped form; member
// order must match what the ring writes.
std::string EventJson(int ch, int type, int handle, int result, std::string_view data) {
  return "{\"ch\":" + std::to_string(ch) + ",\"e_type\":" + std::to_string(type) +
         ",\"e_handle\":" + std::to_string(handle) + ",\"l_result\":" + std::to_string(result) +
         ",\"e_data\":\"" + std::string(data) + "\"}";
}

// Posts one event and returns its trace output.
std::string Post(int16_t ch, int32_t type, int32_t handle, int32_t result, const char* data,
                 uint32_t user_data = 0, int32_t param = 0, const char* data_ex = nullptr) {
  // Stdout is captured around exactly one post, so the result is that event's trace line alone.
  testing::internal::CaptureStdout();
  EXPECT_EQ(ProcEventCallback(ch, user_data, type, handle, result, param, data, data_ex), 1);
  return testing::internal::GetCapturedStdout();
}

class EventRingTest : public testing::Test {
 protected:
  // The ring is module-wide: start every test as right after the device opened.
  void SetUp() override {
    // MarkDeviceOpened resets the counters, and TakeDeviceOpen consumes the flag it sets (it gives
    // true once, then false), leaving the ring empty and the flag clear.
    MarkDeviceOpened();
    ASSERT_TRUE(TakeDeviceOpen());
  }
};

TEST_F(EventRingTest, StoresTracesAndServesAnEventOnce) {
  EXPECT_EQ(FetchNextEvent(), std::nullopt);
  const std::string trace = Post(2, 50, 201, 1, "upload ok");
  EXPECT_EQ(trace, "回调了:uChannelID=2,lType=50,lHandle=201,lResult=1,pData=upload ok\n");
  EXPECT_EQ(GetEventCounters().WriteEvtID, 1u);
  EXPECT_EQ(FetchNextEvent(), EventJson(2, 50, 201, 1, "upload ok"));
  EXPECT_EQ(GetEventCounters().ReadEvtID, 1u);
  EXPECT_EQ(FetchNextEvent(), std::nullopt);
}

TEST_F(EventRingTest, ServesUnreadEventsOldestFirst) {
  Post(0, 1, 0, 0, "first");
  Post(1, 2, 0, 0, "second");
  EXPECT_EQ(FetchNextEvent(), EventJson(0, 1, 0, 0, "first"));
  EXPECT_EQ(FetchNextEvent(), EventJson(1, 2, 0, 0, "second"));
}

TEST_F(EventRingTest, WritesDataAsUtf8JsonButTracesItRaw) {
  const std::string trace = Post(0, 3, 4, -5, "\xD6\xD0<a>&\"\n\x01");
  EXPECT_EQ(trace, "回调了:uChannelID=0,lType=3,lHandle=4,lResult=-5,pData=\xD6\xD0<a>&\"\n\x01\n");
  EXPECT_EQ(FetchNextEvent(), EventJson(0, 3, 4, -5, R"(中\u003ca\u003e\u0026\"\n\u0001)"));
}

TEST_F(EventRingTest, NullAndEmptyDataAreAlike) {
  const char empty[] = "";
  for (const char* data : {static_cast<const char*>(nullptr), empty}) {
    EXPECT_EQ(Post(1, 2, 3, 4, data), "回调了:uChannelID=1,lType=2,lHandle=3,lResult=4,pData=\n");
    EXPECT_EQ(FetchNextEvent(), EventJson(1, 2, 3, 4, ""));
  }
}

// Data is read as a C string, so anything after the first zero byte is lost.
TEST_F(EventRingTest, TakesDataUpToItsFirstZeroByte) {
  const char data[] = "ab\0cd";
  Post(0, 0, 0, 0, data);
  EXPECT_EQ(FetchNextEvent(), EventJson(0, 0, 0, 0, "ab"));
}

TEST_F(EventRingTest, ChannelWordWithAllBitsSetIsMinusOne) {
  const std::string trace = Post(static_cast<int16_t>(0xFFFF), 7, 0, 0, nullptr);
  EXPECT_THAT(trace, HasSubstr("uChannelID=-1,"));
  EXPECT_EQ(FetchNextEvent(), EventJson(-1, 7, 0, 0, ""));
}

TEST_F(EventRingTest, KeepsNoUserDataParamOrDataEx) {
  // Distinctive numbers and text are posted in the ignored arguments so that any leak into the
  // trace or the JSON would show.
  const std::string trace = Post(0, 1, 2, 3, "x", 987654321u, 123456789, "secret-ex");
  const std::optional<std::string> json = FetchNextEvent();
  ASSERT_TRUE(json);
  for (const std::string& out : {trace, *json}) {
    EXPECT_THAT(out, Not(HasSubstr("987654321")));
    EXPECT_THAT(out, Not(HasSubstr("123456789")));
    EXPECT_THAT(out, Not(HasSubstr("secret-ex")));
  }
}

TEST_F(EventRingTest, OverrunOverwritesTheOldestSlots) {
  testing::internal::CaptureStdout();  // 10242 trace lines
  const int kPosted = kEventRingSize + 2;
  for (int i = 0; i < kPosted; ++i) {
    ProcEventCallback(0, 0, 0, i, 0, 0, nullptr, nullptr);
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(GetEventCounters().WriteEvtID, static_cast<uint64_t>(kPosted));

  // Slots 0 and 1 now hold events 10240 and 10241: they are served in place
  // of the lost events 0 and 1, and again in their own turn.
  std::vector<int> handles;
  while (std::optional<std::string> json = FetchNextEvent()) {
    // 11 is the length of "e_handle" with its quotes and colon, so `at` points at the first digit.
    const size_t at = json->find("\"e_handle\":") + 11;
    handles.push_back(std::stoi(json->substr(at)));
  }
  ASSERT_EQ(handles.size(), static_cast<size_t>(kPosted));
  EXPECT_EQ(handles[0], kEventRingSize);
  EXPECT_EQ(handles[1], kEventRingSize + 1);
  EXPECT_EQ(handles[2], 2);
  EXPECT_EQ(handles[kEventRingSize - 1], kEventRingSize - 1);
  EXPECT_EQ(handles[kEventRingSize], kEventRingSize);
  EXPECT_EQ(handles[kEventRingSize + 1], kEventRingSize + 1);
}

TEST_F(EventRingTest, OpeningTheDeviceRestartsAtSlotZero) {
  Post(0, 1, 0, 0, "a");
  Post(0, 2, 0, 0, "b");
  FetchNextEvent();
  MarkDeviceOpened();
  // Reopening also discards "b", which was posted but never read.
  EXPECT_EQ(FetchNextEvent(), std::nullopt);  // old entries can no longer be fetched
  Post(0, 3, 0, 0, "c");
  EXPECT_EQ(GetEventCounters().WriteEvtID, 1u);
  EXPECT_EQ(FetchNextEvent(), EventJson(0, 3, 0, 0, "c"));
  EXPECT_TRUE(TakeDeviceOpen());
  EXPECT_FALSE(TakeDeviceOpen());
}

TEST_F(EventRingTest, ConcurrentPostersAndFetchersLoseAndRepeatNothing) {
  constexpr int kPosters = 4;
  constexpr int kPerPoster = 1000;  // together below the ring size: no overrun
  testing::internal::CaptureStdout();
  // Two fetchers race each other, so each event must reach exactly one of them.
  std::vector<std::string> fetched[2];
  std::atomic<bool> posting_done{false};
  std::vector<std::thread> threads;
  for (auto& out : fetched) {
    threads.emplace_back([&out, &posting_done] {
      for (;;) {
        // The flag is read before draining: a poster that finished before this read has already
        // stored its events, so the final drain sees them; checking after the drain could miss
        // events stored in between.
        const bool last_round = posting_done.load();
        while (std::optional<std::string> json = FetchNextEvent()) out.push_back(*json);
        if (last_round) return;
        std::this_thread::yield();
      }
    });
  }
  std::vector<std::thread> posters;
  for (int p = 0; p < kPosters; ++p) {
    posters.emplace_back([p] {
      for (int i = 0; i < kPerPoster; ++i) {
        ProcEventCallback(static_cast<int16_t>(p), 0, 0, i, 0, 0, "x", nullptr);
      }
    });
  }
  for (auto& t : posters) t.join();
  posting_done = true;
  for (auto& t : threads) t.join();
  testing::internal::GetCapturedStdout();

  EXPECT_EQ(GetEventCounters().WriteEvtID, uint64_t{kPosters * kPerPoster});
  // Every event exactly once, and each poster's events in its own order.
  size_t total = 0;
  for (const auto& out : fetched) total += out.size();
  EXPECT_EQ(total, size_t{kPosters * kPerPoster});
  // Poster p posts on channel p with handles 0 to 999, so each (channel, handle) pair is posted
  // exactly once.
  std::map<std::pair<int, int>, int> seen;
  for (const auto& out : fetched) {
    // Within one fetcher, a poster's handles must strictly rise, because the ring serves oldest
    // first.
    std::map<int, int> last_handle;  // per poster, within one fetcher's list
    for (const std::string& json : out) {
      // 5 is the length of "ch" with its quotes and colon.
      const int ch = std::stoi(json.substr(json.find("\"ch\":") + 5));
      const int handle = std::stoi(json.substr(json.find("\"e_handle\":") + 11));
      ++seen[{ch, handle}];
      auto [it, first] = last_handle.try_emplace(ch, handle);
      if (!first) {
        EXPECT_LT(it->second, handle) << "poster " << ch;
        it->second = handle;
      }
    }
  }
  EXPECT_EQ(seen.size(), size_t{kPosters * kPerPoster});
  for (const auto& [key, count] : seen) EXPECT_EQ(count, 1) << key.first << "/" << key.second;
}

}  // namespace
}  // namespace vbx
