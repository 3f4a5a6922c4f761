/*
 * Implements a pipe that copies bytes straight from writer to reader. Write publishes a pointer to
 * the caller's bytes and waits on one condition variable while Read copies from that pointer, so
 * the caller's data must stay valid until Write returns.
 */
#include "upload/body_pipe.h"

#include <algorithm>
#include <cstring>

namespace vbx {

bool BodyPipe::Write(std::string_view data, std::string* error) {
  std::unique_lock lock(mu_);
  if (writer_closed_ || reader_closed_) {
    *error = "io: read/write on closed pipe";
    return false;
  }
  if (data.empty()) return true;
  offered_ = data.data();
  offered_size_ = data.size();
  changed_.notify_all();
  // Wakes when Read has taken everything or the reader closes. A partial read leaves offered_size_
  // above zero, so Write keeps waiting.
  changed_.wait(lock, [this] { return offered_size_ == 0 || reader_closed_; });
  bool taken = offered_size_ == 0;
  offered_ = nullptr;
  offered_size_ = 0;
  if (!taken) *error = "io: read/write on closed pipe";
  return taken;
}

void BodyPipe::CloseWriter() {
  std::lock_guard lock(mu_);
  writer_closed_ = true;
  changed_.notify_all();
}

size_t BodyPipe::Read(char* out, size_t capacity) {
  std::unique_lock lock(mu_);
  changed_.wait(lock, [this] { return offered_size_ > 0 || writer_closed_ || reader_closed_; });
  if (reader_closed_ || offered_size_ == 0) return 0;
  size_t n = std::min(capacity, offered_size_);
  std::memcpy(out, offered_, n);
  offered_ += n;
  offered_size_ -= n;
  // Only the read that takes the last pending byte wakes the writer, which then returns true.
  if (offered_size_ == 0) changed_.notify_all();
  return n;
}

void BodyPipe::CloseReader() {
  std::lock_guard lock(mu_);
  reader_closed_ = true;
  changed_.notify_all();
}

}  // namespace vbx
