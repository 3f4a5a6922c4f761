/*
 * Parses one request text with Boost.JSON's event-driven basic_parser and a custom handler, so the
 * three envelope members are type-checked as their events arrive and a wrong type stops the parse
 * at once. The handler tracks nesting depth and which top-level member the current value belongs
 * to. Only inside para are events replayed onto a value_stack to build a full object. ReadEnvelope
 * makes one write_some pass over the text, rejects leftover bytes, and prefers the handler's own
 * failure text to the parser's message.
 */
#include "protocol/envelope.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/error.hpp>
#include <boost/json/value_stack.hpp>
#include <charconv>
#include <cmath>
#include <limits>

namespace vbx {
namespace {

namespace json = boost::json;

// Which envelope member the latest top-level key named; kNone for any other key.
enum class Field { kNone, kAct, kTokenid, kPara };

// Only A to Z are folded, so "ACT" and "Act" match "act" while non-ASCII bytes must be equal.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Field FieldOf(std::string_view key) {
  if (EqualsIgnoringAsciiCase(key, "act")) return Field::kAct;
  if (EqualsIgnoringAsciiCase(key, "tokenid")) return Field::kTokenid;
  if (EqualsIgnoringAsciiCase(key, "para")) return Field::kPara;
  return Field::kNone;
}

// Lowercase member name for refusal messages; Refuse only asks for it at depth 1 with a field
// other than kNone.
const char* FieldName(Field f) {
  switch (f) {
    case Field::kAct:
      return "act";
    case Field::kTokenid:
      return "tokenid";
    case Field::kPara:
      return "para";
    case Field::kNone:
      break;
  }
  return "";
}

// Receives the parser's events. The top-level members are checked and stored
// as they arrive; the "para" object is rebuilt through a value_stack, the
// way Boost.JSON's own parser builds values.
class EnvelopeHandler {
 public:
  // Size limits the parser reads from its handler, set to the library's own maxima so no tighter
  // cap applies.
  static constexpr size_t max_object_size = json::object::max_size();
  static constexpr size_t max_array_size = json::array::max_size();
  static constexpr size_t max_key_size = json::string::max_size();
  static constexpr size_t max_string_size = json::string::max_size();

  data envelope;
  std::string failure;  // set by the handler when it refuses a member

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }

  // At depth 1 the object is a member's value: under para it starts capturing, with the stack
  // reset so nothing from an earlier para remains. Under act or tokenid it is refused, and under
  // any other key it is skipped by depth counting alone.
  bool on_object_begin(json::error_code& ec) {
    if (capturing()) return ++depth_, true;
    if (depth_ == 0) return ++depth_, true;  // the envelope itself
    if (depth_ == 1 && field_ == Field::kPara) {
      stack_.reset();
      capture_depth_ = ++depth_;
      return true;
    }
    if (depth_ == 1 && field_ != Field::kNone) return Refuse("an object", ec);
    return ++depth_, true;
  }

  // While capturing, each closing brace folds its n members into an object. For {"para":{"a":{}}},
  // capture_depth_ is 2, the inner end drops depth from 3 to 2, and the outer end matches 2 and
  // releases the whole para.
  bool on_object_end(size_t n, json::error_code&) {
    if (capturing()) {
      stack_.push_object(n);
      if (depth_-- == capture_depth_) {
        envelope.Para = std::move(stack_.release().as_object());
        capture_depth_ = 0;
      }
      return true;
    }
    --depth_;
    return true;
  }

  // Arrays are refused as the whole request and as the value of act, tokenid or para; elsewhere
  // they only change the depth.
  bool on_array_begin(json::error_code& ec) {
    if (!capturing() && depth_ <= 1 && (depth_ == 0 || field_ != Field::kNone)) {
      return Refuse("an array", ec);
    }
    return ++depth_, true;
  }

  bool on_array_end(size_t n, json::error_code&) {
    if (capturing()) stack_.push_array(n);
    --depth_;
    return true;
  }

  // Keys may arrive in pieces; at depth 1 they collect in key_ until on_key adds the last piece
  // and names the field.
  bool on_key_part(json::string_view s, size_t, json::error_code&) {
    if (capturing()) {
      stack_.push_chars(s);
    } else if (depth_ == 1) {
      key_.append(s.data(), s.size());
    }
    return true;
  }

  bool on_key(json::string_view s, size_t, json::error_code&) {
    if (capturing()) {
      stack_.push_key(s);
    } else if (depth_ == 1) {
      key_.append(s.data(), s.size());
      field_ = FieldOf(key_);
      key_.clear();
    }
    return true;
  }

  // Outside para only act's text is collected; string values of ignored members are dropped.
  bool on_string_part(json::string_view s, size_t, json::error_code&) {
    if (capturing()) {
      stack_.push_chars(s);
    } else if (AtMember(Field::kAct)) {
      text_.append(s.data(), s.size());
    }
    return true;
  }

  // text_ is cleared after the move so the next act value starts empty; a string for tokenid or
  // para, or as the whole request, is refused by Check.
  bool on_string(json::string_view s, size_t, json::error_code& ec) {
    if (capturing()) {
      stack_.push_string(s);
      return true;
    }
    if (AtMember(Field::kAct)) {
      text_.append(s.data(), s.size());
      envelope.Act = std::move(text_);
      text_.clear();
      return true;
    }
    return Check("a string", ec);
  }

  // Pieces are kept so on_double can re-read the whole literal; the integer callbacks just discard
  // them.
  bool on_number_part(json::string_view s, json::error_code&) {
    number_.append(s.data(), s.size());
    return true;
  }

  // Tokenid takes only integers within int32: 2147483648 arrives here as int64 but fails the range
  // test and is refused by Check.
  bool on_int64(int64_t i, json::string_view, json::error_code& ec) {
    number_.clear();
    if (capturing()) {
      stack_.push_int64(i);
      return true;
    }
    if (AtMember(Field::kTokenid) && i >= std::numeric_limits<int32_t>::min() &&
        i <= std::numeric_limits<int32_t>::max()) {
      envelope.Tokenid = static_cast<int32_t>(i);
      return true;
    }
    return Check("a number", ec);
  }

  // Integers above INT64_MAX arrive here; they are kept inside para and refused as tokenid.
  bool on_uint64(uint64_t u, json::string_view, json::error_code& ec) {
    number_.clear();
    if (capturing()) {
      stack_.push_uint64(u);
      return true;
    }
    return Check("a number", ec);
  }

  bool on_double(double d, json::string_view s, json::error_code& ec) {
    number_.append(s.data(), s.size());
    // The parser's own conversion may be off by one unit in the last place;
    // members are truncated to integers, so re-read the literal exactly.
    double exact = d;
    const auto [end, err] = std::from_chars(number_.data(), number_.data() + number_.size(), exact);
    (void)end;
    number_.clear();
    if (err == std::errc::result_out_of_range) exact = d;  // underflow: the parser's 0 stands
    // Outside para a literal such as tokenid 1.0 is refused, while one under an ignored key
    // passes.
    if (!capturing()) return Check("a number with fraction or exponent", ec);
    // A non-finite value ends the whole parse with "number out of range" instead of entering para.
    if (!std::isfinite(exact)) {
      failure = "number out of range";
      ec = json::error::exponent_overflow;
      return false;
    }
    stack_.push_double(exact);
    return true;
  }

  bool on_bool(bool b, json::error_code& ec) {
    if (capturing()) {
      stack_.push_bool(b);
      return true;
    }
    return Check(b ? "true" : "false", ec);
  }

  // Null at depth 1 resets the named field, so a later null overrides an earlier value:
  // {"tokenid":5,"tokenid":null} gives 0.
  bool on_null(json::error_code&) {
    if (capturing()) {
      stack_.push_null();
    } else if (depth_ == 1) {
      switch (field_) {
        case Field::kAct:
          envelope.Act.clear();
          break;
        case Field::kTokenid:
          envelope.Tokenid = 0;
          break;
        case Field::kPara:
          envelope.Para.reset();
          break;
        case Field::kNone:
          break;
      }
    }
    return true;  // a top-level null reads as an empty envelope
  }

  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

 private:
  bool capturing() const { return capture_depth_ != 0; }
  bool AtMember(Field f) const { return depth_ == 1 && field_ == f; }

  // A scalar outside "para": fine inside ignored members, refused as the
  // whole request or as the value of act/tokenid/para.
  bool Check(const char* kind, json::error_code& ec) {
    if (depth_ == 0 || (depth_ == 1 && field_ != Field::kNone)) return Refuse(kind, ec);
    return true;
  }

  // Sets a message such as cannot read an array as member "para", together with a syntax error
  // code so the parser stops.
  bool Refuse(const char* kind, json::error_code& ec) {
    failure = depth_ == 0
                  ? std::string("cannot read ") + kind + " as a request object"
                  : std::string("cannot read ") + kind + " as member \"" + FieldName(field_) + "\"";
    ec = json::error::syntax;
    return false;
  }

  size_t depth_ = 0;          // nesting depth of the parser's position
  size_t capture_depth_ = 0;  // depth of the "para" object being rebuilt, 0 when none
  Field field_ = Field::kNone;
  // key_, text_ and number_ gather a key, act's text and a number literal across split parser
  // callbacks.
  std::string key_;
  std::string text_;
  std::string number_;
  json::value_stack stack_;
};

}  // namespace

// write_some with more=false treats the text as complete, so a truncated document fails; it
// returns how many bytes it consumed.
EnvelopeReading ReadEnvelope(std::string_view text) {
  json::parse_options options;
  options.max_depth = kMaxEnvelopeDepth;
  json::basic_parser<EnvelopeHandler> parser(options);
  json::error_code ec;
  const size_t used = parser.write_some(false, text.data(), text.size(), ec);
  EnvelopeReading reading;
  // Bytes left after one complete value, as in "{} {}", count as extra data.
  if (!ec && used != text.size()) ec = json::error::extra_data;
  if (ec) {
    // The handler's message is preferred because its refusals carry only the generic syntax code.
    reading.error = parser.handler().failure.empty() ? ec.message() : parser.handler().failure;
    return reading;
  }
  reading.envelope = std::move(parser.handler().envelope);
  return reading;
}

}  // namespace vbx
