#include "wav_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace zhtsim {
namespace {

constexpr uint32_t kSampleRate = 8000;
constexpr uint32_t kHeaderSize = 44;
constexpr int64_t kMinMs = 100;
constexpr int64_t kMaxMs = 10 * 60 * 1000;

// Writes the low `bytes` bytes of value, least significant first: value 16 with bytes 2 gives
// 0x10, 0x00.
void PutLe(std::vector<unsigned char>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

std::vector<unsigned char> Header(uint32_t data_size) {
  std::vector<unsigned char> h;
  h.reserve(kHeaderSize);
  auto tag = [&](const char(&t)[5]) {
    for (int i = 0; i < 4; ++i) h.push_back(static_cast<unsigned char>(t[i]));
  };
  tag("RIFF");
  // The RIFF size counts everything after its own 8 bytes: 44 - 8 = 36 header bytes plus the
  // sample data.
  PutLe(h, 36 + data_size, 4);
  tag("WAVE");
  tag("fmt ");
  PutLe(h, 16, 4);  // fmt chunk size
  PutLe(h, 1, 2);   // PCM
  PutLe(h, 1, 2);   // mono
  PutLe(h, kSampleRate, 4);
  PutLe(h, kSampleRate * 2, 4);  // byte rate
  PutLe(h, 2, 2);                // block align
  PutLe(h, 16, 2);               // bits per sample
  tag("data");
  PutLe(h, data_size, 4);
  return h;
}

}  // namespace

std::unique_ptr<WavFile> WavFile::Create(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return nullptr;
  const auto header = Header(0);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) {
    std::fclose(file);
    return nullptr;
  }
  return std::unique_ptr<WavFile>(new WavFile(file));
}

bool WavFile::Readable(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

WavFile::WavFile(std::FILE* file) : file_(file), started_(std::chrono::steady_clock::now()) {}

WavFile::~WavFile() { Finish(); }

int32_t WavFile::Finish() {
  // A null file_ marks a finished recording, so the destructor's call after an explicit Finish
  // does nothing.
  if (file_ == nullptr) return 0;
  const int64_t elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - started_)
                              .count();
  const int64_t ms = std::clamp(elapsed, kMinMs, kMaxMs);
  // For example, 1500 ms gives 1500 * 8000 / 1000 = 12000 samples, which is 24000 bytes. The clamp
  // keeps ms positive and at most 600000, so the product cannot overflow.
  const size_t samples = static_cast<size_t>(ms * kSampleRate / 1000);
  std::vector<unsigned char> data;
  data.reserve(samples * 2);
  for (size_t i = 0; i < samples; ++i) {
    const double phase = 2.0 * 3.14159265358979 * 440.0 * static_cast<double>(i) / kSampleRate;
    // An amplitude of 3000 stays well inside the int16 range.
    const auto sample = static_cast<int16_t>(3000.0 * std::sin(phase));
    PutLe(data, static_cast<uint16_t>(sample), 2);
  }
  std::fwrite(data.data(), 1, data.size(), file_);
  const auto header = Header(static_cast<uint32_t>(data.size()));
  // The header is written again over the zero-size placeholder that Create wrote at offset 0.
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(header.data(), 1, kHeaderSize, file_);
  std::fclose(file_);
  file_ = nullptr;
  return static_cast<int32_t>(ms);
}

}  // namespace zhtsim
