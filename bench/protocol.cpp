// Request reading and text conversion, ours beside a peer on the same input:
// the envelope reader against Boost.JSON's DOM parse of the same request, the
// GBK codec against glibc's iconv for code page 936 (opened per conversion, as
// each of our conversions stands alone).
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <boost/json/parse.hpp>
#include <string>

#include "protocol/envelope.h"
#include "protocol/gbk.h"

namespace {

const std::string kRequest =
    R"({"act":"ZHT_PlayString","tokenid":42,"para":{"a":1,"b":3,"c":0,"d":0,)"
    R"("e":"您好，欢迎致电，请按一号键转人工服务，按二号键查询余额。"}})";

// Repeats the mixed Chinese, ASCII and punctuation sentence until the text reaches at least 4096
// bytes. The last append can overshoot, so the byte rates below use the real size rather than
// 4096.
std::string ChineseText() {
  std::string text;
  while (text.size() < 4096) text += "电话语音盒测试：您好，欢迎致电！Hello 123。";
  return text;
}

void BM_ReadEnvelope(benchmark::State& state) {
  // Both this benchmark and the next one read the same kRequest text, so the envelope reader and
  // Boost.JSON's full DOM parse are timed on identical input.
  for (auto _ : state) benchmark::DoNotOptimize(vbx::ReadEnvelope(kRequest));
}
BENCHMARK(BM_ReadEnvelope);

void BM_Peer_BoostJsonParse(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(boost::json::parse(kRequest));
}
BENCHMARK(BM_Peer_BoostJsonParse);

// Opens and closes a new conversion descriptor on every call, so the peer pays its setup cost just
// as each of our conversions does. The output buffer is twice the input plus 16 bytes; for
// example, a 4100-byte input gets 8216 bytes. After the single iconv call, the result is cut to
// the bytes actually written, which is the buffer size minus what is left in dst_left.
std::string Iconv(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  std::string out(in.size() * 2 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  out.resize(out.size() - dst_left);
  return out;
}

void BM_GbkEncode(benchmark::State& state) {
  const std::string utf8 = ChineseText();
  for (auto _ : state) benchmark::DoNotOptimize(vbx::UTF8toGB2312(utf8));
  // Rates are counted in input UTF-8 bytes, so our encoder and iconv are measured in the same
  // units.
  state.SetBytesProcessed(state.iterations() * utf8.size());
}
BENCHMARK(BM_GbkEncode);

void BM_Peer_IconvEncode(benchmark::State& state) {
  const std::string utf8 = ChineseText();
  for (auto _ : state) benchmark::DoNotOptimize(Iconv("CP936", "UTF-8", utf8));
  state.SetBytesProcessed(state.iterations() * utf8.size());
}
BENCHMARK(BM_Peer_IconvEncode);

void BM_GbkDecode(benchmark::State& state) {
  // The GBK input is produced once by our own encoder, outside the timed loop, so both decoders
  // read identical bytes.
  const std::string gbk = vbx::UTF8toGB2312(ChineseText());
  for (auto _ : state) benchmark::DoNotOptimize(vbx::GB2312toUTF8(gbk));
  state.SetBytesProcessed(state.iterations() * gbk.size());
}
BENCHMARK(BM_GbkDecode);

void BM_Peer_IconvDecode(benchmark::State& state) {
  const std::string gbk = vbx::UTF8toGB2312(ChineseText());
  for (auto _ : state) benchmark::DoNotOptimize(Iconv("UTF-8", "CP936", gbk));
  state.SetBytesProcessed(state.iterations() * gbk.size());
}
BENCHMARK(BM_Peer_IconvDecode);

}  // namespace

BENCHMARK_MAIN();
