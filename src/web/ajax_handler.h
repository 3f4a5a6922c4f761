#pragma once
// EchoAJAX: the JSONP endpoint served for every path of the AJAX listener.
//
// EchoAJAX does every step that needs no waiting: it reads the form values,
// composes the request text, traces the URL (storage password masked), sets
// the CORS and Cross-Origin headers and picks the branch. The session then
// finishes the branch: kCommand runs DealRequest on the blocking pool and
// answers with JsonpReplyBody (or, when DealRequest throws, with RecoverBody's
// empty 200 after the "recover...:" log line); kLongPoll runs DealEvent.
// Every answer has status 200.

#include <boost/beast/http/fields.hpp>
#include <string>
#include <string_view>

namespace vbx {

// Cuts the reply's "tokenid" member: when the last "\"tokenid\"" starts at a
// position above 1, keeps the text before the character in front of it (the
// separating comma) and appends "}". Otherwise returns the reply unchanged.
std::string TrimTokenid0(std::string_view reply);

}  // namespace vbx

namespace vbx::web {

struct AjaxRequest {
  std::string_view method;           // as received ("GET", "OPTIONS", ...)
  std::string_view target;           // path and query as received
  std::string_view origin;           // "Origin" header
  std::string_view private_network;  // "Access-Control-Request-Private-Network" header
  std::string_view content_type;
  std::string_view body;
};

enum class AjaxBranch {
  kPreflight,    // answer: body, already complete
  kLongPoll,     // act "get": DealEvent(callback, timeout)
  kCommand,      // DealRequest(request_text), then JsonpReplyBody
  kOtherMethod,  // answer: body, already complete
};

struct AjaxPlan {
  AjaxBranch branch = AjaxBranch::kOtherMethod;
  boost::beast::http::fields headers;  // the headers of every answer of this request
  std::string callback;
  std::string request_text;  // {"act":"<act>","para":<para>}
  std::string timeout;       // the "timeout" form value (long-poll)
  std::string body;          // complete for kPreflight and kOtherMethod
};

// Steps of the handler that need no waiting; writes the URL trace line and,
// for kPreflight and kOtherMethod, the callback + "(" + method + ")" line.
AjaxPlan EchoAJAX(const AjaxRequest& request);

// callback + "(" + TrimTokenid0(reply) + ")" + "\n".
std::string JsonpReplyBody(std::string_view callback, std::string_view reply);

// Marks a JSONP body as script so that no browser sniffs it as a page:
// Content-Type application/javascript; charset=utf-8 and nosniff.
void AddJsonpContentHeaders(boost::beast::http::fields& headers);

// The URL as traced: the target as received, except that a "para" query
// value whose request would carry a storage password is redacted
// (decoded, masked with RedactStoragePassword, encoded again).
std::string TraceableTarget(std::string_view target, std::string_view act);

}  // namespace vbx::web
