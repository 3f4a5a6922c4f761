#pragma once
// An in-memory pipe between the form producer (writer) and the HTTP client
// (reader) that holds no data of its own: Write hands its bytes to the reader
// directly and returns only once the reader has taken all of them, so a
// request body is never buffered here whatever the file's size.
//
// One writer thread and one reader thread; each end is closed once by its
// owner. All members are guarded by mu_.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace vbx {

class BodyPipe {
 public:
  BodyPipe() = default;
  BodyPipe(const BodyPipe&) = delete;
  BodyPipe& operator=(const BodyPipe&) = delete;

  // Blocks until the reader has copied all of `data`. Returns false with
  // `error` set when the reader end is (or gets) closed before that, or when
  // the writer end was already closed.
  bool Write(std::string_view data, std::string* error);

  // After this the reader sees end of data once it has taken what is pending.
  void CloseWriter();

  // Blocks until bytes are offered, then copies up to `capacity` of them.
  // Returns 0 at end of data (writer closed) or after CloseReader.
  size_t Read(char* out, size_t capacity);

  // The reader is done: a pending Write and every later one fail.
  void CloseReader();

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  const char* offered_ = nullptr;  // the bytes of the Write in progress
  size_t offered_size_ = 0;
  bool writer_closed_ = false;
  bool reader_closed_ = false;
};

}  // namespace vbx
