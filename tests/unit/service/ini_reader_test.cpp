/*
 * Pins how IniFile::Parse reads a file and how Value looks up a key, using a table of small files.
 * The table covers separators, blanks, comments, quotes, triple-quote and backquote literals,
 * continuation lines, byte-order marks, exact names and absent lookups. It also lists texts that
 * Parse must reject, and checks ParseIniInteger's notations and int32 bounds.
 */
#include "service/ini_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vbx {
namespace {

// One table row: name becomes the test's suffix, and expected is "" both for an empty value and
// for a section or key that is absent, since Value gives the same result for both.
struct ValueCase {
  const char* name;
  std::string file;
  const char* section;
  const char* key;
  const char* expected;
};

// Makes gtest print only the case name in failure messages instead of the struct's bytes.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class IniValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(IniValueTest, ReadsValue) {
  const ValueCase& c = GetParam();
  const std::optional<IniFile> file = IniFile::Parse(c.file);
  // ASSERT stops here, because file-> on an empty optional would be undefined.
  ASSERT_TRUE(file.has_value()) << "file:\n" << c.file;
  EXPECT_EQ(file->Value(c.section, c.key), c.expected) << "file:\n" << c.file;
}

// Some rows trace the order of steps: in QuotesDoNotProtectComment the comment is cut at ';'
// first, leaving "\"a" with one quote, so no pair is removed. In BackslashContinues, "one \\"
// joins "   two ; c" with the next line's leading blanks dropped, giving "one two".
// TripleQuotesMultiLine turns the CRLF inside the literal into "\n".
const ValueCase kValueCases[] = {
    {"EqualsSeparator", "[AJAX]\nAJAX_PORT=3002\n", "AJAX", "AJAX_PORT", "3002"},
    {"ColonSeparator", "[AJAX]\nAJAX_PORT : 3002\n", "AJAX", "AJAX_PORT", "3002"},
    {"FirstSeparatorWins", "[A]\nk = C:\\a=b\n", "A", "k", "C:\\a=b"},
    {"BlanksAroundKeyAndValue", "[A]\n \t k \t=\t v w \t\n", "A", "k", "v w"},
    {"CrLfLineEnds", "[A]\r\nk=v\r\nj=w\r\n", "A", "j", "w"},
    {"NoFinalLineEnd", "[A]\nk=v", "A", "k", "v"},
    {"InlineSemicolonComment", "[A]\nk=C:\\certs\\a.crt ; old\n", "A", "k", "C:\\certs\\a.crt"},
    {"InlineHashComment", "[A]\nk=v#note\n", "A", "k", "v"},
    {"CommentLinesSkipped", "; top\n# top\n[A]\n  ; k=1\n\t# k=2\nk=3\n", "A", "k", "3"},
    {"DoubleQuotesRemoved", "[A]\nk = \" v \"\n", "A", "k", " v "},
    {"SingleQuotesRemoved", "[A]\nk='v'\n", "A", "k", "v"},
    {"OnlyOnePairOfQuotes", "[A]\nk=\"\"v\"\"\n", "A", "k", "\"v\""},
    {"MismatchedQuotesKept", "[A]\nk=\"v'\n", "A", "k", "\"v'"},
    {"QuotesDoNotProtectComment", "[A]\nk=\"a;b\"\n", "A", "k", "\"a"},
    {"TripleQuotesLiteral", "[A]\nk=\"\"\"a;b#c \"\"\"\n", "A", "k", "a;b#c "},
    {"TripleQuotesMultiLine", "[A]\nk=\"\"\"one\r\ntwo\"\"\" ; x\nj=1\n", "A", "k", "one\ntwo"},
    {"LinesAfterLiteralStillRead", "[A]\nk=\"\"\"one\ntwo\"\"\"\nj=1\n", "A", "j", "1"},
    {"BackquoteLiteral", "[A]\nk=`x;#y`\n", "A", "k", "x;#y"},
    {"BackquoteMultiLine", "[A]\nk=`x\n[B]\ny`\n", "A", "k", "x\n[B]\ny"},
    {"BackslashContinues", "[A]\nk=one \\\n   two ; c\nj=3\n", "A", "k", "one two"},
    {"ContinuationChains", "[A]\nk=a\\\nb\\\nc\n", "A", "k", "abc"},
    {"BackslashOnLastLine", "[A]\nk=C:\\dir\\", "A", "k", "C:\\dir\\"},
    {"Utf8BomSkipped", "\xEF\xBB\xBF[A]\nk=v\n", "A", "k", "v"},
    {"Utf16LeBomSkipped", "\xFF\xFE[A]\nk=v\n", "A", "k", "v"},
    {"Utf16BeBomSkipped", "\xFE\xFF[A]\nk=v\n", "A", "k", "v"},
    {"GbkBytesKept", "[A]\nk=.\\\xD6\xA4\xCA\xE9\\a.crt\n", "A", "k", ".\\\xD6\xA4\xCA\xE9\\a.crt"},
    {"SectionNameExact", "[ajax]\nAJAX_PORT=1\n", "AJAX", "AJAX_PORT", ""},
    {"SectionBlanksCount", "[ AJAX ]\nAJAX_PORT=1\n", "AJAX", "AJAX_PORT", ""},
    {"KeyNameExact", "[A]\nkey=1\n", "A", "KEY", ""},
    {"AbsentSection", "[A]\nk=1\n", "B", "k", ""},
    {"KeyBeforeAnySection", "k=1\n[A]\n", "A", "k", ""},
    {"LastValueWins", "[A]\nk=1\n[B]\n[A]\nk=2\n", "A", "k", "2"},
    {"EmptyValue", "[A]\nk=\n", "A", "k", ""},
};

// The name generator yields names like Rules/IniValueTest.ReadsValue/EqualsSeparator, so each case
// name must be unique and valid as a test name.
INSTANTIATE_TEST_SUITE_P(Rules, IniValueTest, testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each listed text makes Parse return nullopt: a line with no separator, an unclosed or empty
// section header, or a literal that is never closed.
TEST(IniFileTest, UnreadableFiles) {
  const char* const unreadable[] = {
      "[A]\njust words\n",  // no '=' or ':'
      "[A\nk=v\n",          // '[' without ']'
      "[]\nk=v\n",          // empty section name
      "[A]\nk=\"\"\"never closed\n",
      "[A]\nk=`never closed\n",
  };
  for (const char* text : unreadable) {
    EXPECT_FALSE(IniFile::Parse(text).has_value()) << text;
  }
  // An empty text, or a lone UTF-8 byte-order mark, still parses as a file with no sections.
  EXPECT_TRUE(IniFile::Parse("").has_value());
  EXPECT_TRUE(IniFile::Parse("\xEF\xBB\xBF").has_value());
}

// A leading 0 means octal ("03001" is 3·512 + 1 = 1537). The prefixes 0o, 0x and 0b give octal,
// hex and binary ("0o5671" is 2560 + 384 + 56 + 1 = 3001). One sign is allowed. Blanks, trailing
// junk, bad digits such as "08", and values outside int32 give nullopt.
TEST(ParseIniIntegerTest, Notations) {
  const struct {
    const char* text;
    std::optional<int32_t> expected;
  } cases[] = {
      {"3001", 3001},
      {"+3001", 3001},
      {"-3001", -3001},
      {"03001", 1537},
      {"0o5671", 3001},
      {"0x0BB9", 3001},
      {"0xbb9", 3001},
      {"-0x10", -16},
      {"0b101110111001", 3001},
      {"0", 0},
      {"00", 0},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"08", std::nullopt},
      {"0x", std::nullopt},
      {"0b102", std::nullopt},
      {"12ab", std::nullopt},
      {" 1", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseIniInteger(c.text), c.expected) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace vbx
