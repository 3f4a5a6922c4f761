#pragma once
// A recording file: 8 kHz, 16-bit, mono PCM WAV. The header is written when
// the file is created and its sizes are patched when the recording stops.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace zhtsim {

class WavFile {
 public:
  // Creates (truncates) the file at `path` (bytes as the system takes them);
  // nullptr when it can't be created.
  static std::unique_ptr<WavFile> Create(const std::string& path);
  // Whether a local sound file exists and can be opened for reading.
  static bool Readable(const std::string& path);

  ~WavFile();
  WavFile(const WavFile&) = delete;
  WavFile& operator=(const WavFile&) = delete;

  // Writes a 440 Hz tone for the time since creation (at least 100 ms, at
  // most 10 minutes), patches the header and closes the file. Returns the
  // recorded milliseconds. Later calls return 0.
  int32_t Finish();

 private:
  explicit WavFile(std::FILE* file);
  std::FILE* file_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace zhtsim
