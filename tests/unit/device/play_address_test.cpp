// Host names in play addresses: what is resolved, what passes unchanged, and
// the trace lines. Only numeric hosts, localhost and unresolvable names.
#include "device/play_address.h"

#include <gtest/gtest.h>

namespace vbx {
namespace {

// expected is what DNS returns for url.
struct DnsCase {
  const char* name;
  const char* url;
  const char* expected;
  const char* trace;  // exact standard output; "FAIL" = the failure line
};

void PrintTo(const DnsCase& c, std::ostream* os) { *os << c.name; }

// The host is taken as the text between "://" and the first ":" or "/". So user info and a
// bracketed IPv6 address become host names that fail to resolve, and those URLs pass through
// unchanged. A URL with a port but no path after it, or a local path, passes through with no
// trace. An empty host and a numeric host both count as resolved and print the result line.
const DnsCase kDnsCases[] = {
    {"LocalPathUnchanged", "C:\\voice\\a.wav", "C:\\voice\\a.wav", ""},
    {"PortWithoutPathUnchanged", "http://localhost:8080", "http://localhost:8080", ""},
    {"HostCutAtPort", "http://localhost:8080/a/b.wav", "http://127.0.0.1:8080/a/b.wav",
     "翻译后完整IP地址是: http://127.0.0.1:8080/a/b.wav\n"},
    {"ColonAfterSlashStaysInPath", "http://localhost/a:b.wav", "http://127.0.0.1/a:b.wav",
     "翻译后完整IP地址是: http://127.0.0.1/a:b.wav\n"},
    {"EmptyHostSucceeds", "http:///a.wav", "http:///a.wav", "翻译后完整IP地址是: http:///a.wav\n"},
    {"NumericHostKept", "rtsp://10.1.2.3/s", "rtsp://10.1.2.3/s",
     "翻译后完整IP地址是: rtsp://10.1.2.3/s\n"},
    {"UserInfoTakenAsHost", "http://nobody.invalid:pw@localhost/a.wav",
     "http://nobody.invalid:pw@localhost/a.wav", "FAIL"},
    {"BracketedIpv6CutAtFirstColon", "http://[::1]:80/a.wav", "http://[::1]:80/a.wav", "FAIL"},
    {"UnresolvableNameUnchanged", "http://no-such-host.invalid/a.wav",
     "http://no-such-host.invalid/a.wav", "FAIL"},
};

class Dns : public ::testing::TestWithParam<DnsCase> {};

TEST_P(Dns, ResolvesOrPassesUnchanged) {
  ::testing::internal::CaptureStdout();
  // DNS writes its trace to standard output, which is captured here.
  const std::string result = DNS(GetParam().url);
  const std::string trace = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, GetParam().expected);
  // The failure line ends with the resolver's error text, which varies by system. So only its
  // prefix, that some text follows that prefix, and the final newline are checked.
  if (std::string(GetParam().trace) == "FAIL") {
    EXPECT_EQ(trace.rfind("域名解析失败 ", 0), 0u) << trace;
    EXPECT_GT(trace.size(), std::string("域名解析失败 \n").size()) << "no resolver error text";
    EXPECT_EQ(trace.back(), '\n');
  } else {
    EXPECT_EQ(trace, GetParam().trace);
  }
}

INSTANTIATE_TEST_SUITE_P(Addresses, Dns, ::testing::ValuesIn(kDnsCases),
                         [](const auto& info) { return info.param.name; });

// The input is split at "|", and the empty pieces are kept so the separators survive. Only the
// resolved piece gets a per-piece line, and one summary line follows.
TEST(MulURLDNS, ResolvesEachPieceAndKeepsEmptyOnes) {
  ::testing::internal::CaptureStdout();
  const std::string result = MulURLDNS("C:\\a.wav|http://localhost/b.wav||");
  const std::string trace = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(result, "C:\\a.wav|http://127.0.0.1/b.wav||");
  EXPECT_EQ(trace,
            "翻译后完整IP地址是: http://127.0.0.1/b.wav\n"
            "多网址DNS翻译IP: C:\\a.wav|http://127.0.0.1/b.wav||\n");
}

// Empty input still prints the summary line, with nothing after the label.
TEST(MulURLDNS, EmptyListGivesEmptyText) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(MulURLDNS(""), "");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "多网址DNS翻译IP: \n");
}

// The unresolvable first piece stays as it is while the second is still resolved; the trace is not
// checked because the failure text varies.
TEST(MulURLDNS, FailedPieceDoesNotStopTheOthers) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(MulURLDNS("http://x.invalid/a|http://localhost/b"),
            "http://x.invalid/a|http://127.0.0.1/b");
  ::testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace vbx
