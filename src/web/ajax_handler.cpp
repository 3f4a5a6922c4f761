/*
 * Turns one AJAX request into a plan and JSONP bodies, and prepares its URL for tracing with any
 * storage password masked. EchoAJAX reads the form values, composes the request text from act and
 * para, and picks the branch. RedactedPara reuses RedactStoragePassword by wrapping a para value
 * in a full request text and cutting it back out.
 */
#include "web/ajax_handler.h"

#include "protocol/redact.h"
#include "service/trace.h"
#include "web/form_values.h"

namespace vbx {

// Example: in {"a":1,"tokenid":"x"} the quote is at 7, so {"a":1 is kept and closed as {"a":1};
// {"tokenid":"x"}, with the quote at 1, is returned as is.
std::string TrimTokenid0(std::string_view reply) {
  auto pos = reply.rfind("\"tokenid\"");
  if (pos == std::string_view::npos || pos <= 1) return std::string(reply);
  std::string trimmed(reply.substr(0, pos - 1));
  trimmed += '}';
  return trimmed;
}

}  // namespace vbx

namespace vbx::web {
namespace {

namespace http = boost::beast::http;

// para goes in unquoted, so it is expected to be JSON text itself.
std::string ComposeRequestText(std::string_view act, std::string_view para) {
  std::string text = "{\"act\":\"";
  text += act;
  text += "\",\"para\":";
  text += para;
  text += '}';
  return text;
}

// The para value as it may be traced. RedactStoragePassword works on whole
// request texts, so the value is wrapped in one and cut out again.
std::string RedactedPara(std::string_view act, const std::string& para) {
  std::string text = ComposeRequestText(act, para);
  std::string redacted = RedactStoragePassword(text);
  if (redacted == text) return para;
  // prefix is {"act":"<act>","para": that is, the text without para and the closing brace.
  std::string_view prefix(text.data(), text.size() - para.size() - 1);
  // The masked value can be cut out only when the redaction kept the prefix and the closing brace.
  if (redacted.size() > prefix.size() && redacted.starts_with(prefix) && redacted.back() == '}') {
    return redacted.substr(prefix.size(), redacted.size() - prefix.size() - 1);
  }
  return "***";  // masked some other way: show none of the value
}

}  // namespace

std::string TraceableTarget(std::string_view target, std::string_view act) {
  auto question = target.find('?');
  if (question == std::string_view::npos) return std::string(target);
  std::string out(target.substr(0, question + 1));
  std::string_view query = target.substr(question + 1);
  bool first = true;
  // Each &-separated piece is copied byte for byte unless its decoded key is "para" and redaction
  // changed its decoded value; only then is the value re-encoded.
  while (true) {
    auto amp = query.find('&');
    std::string_view item = query.substr(0, amp);
    std::string piece(item);
    auto eq = item.find('=');
    std::string key, para;
    if (eq != std::string_view::npos && PercentDecode(item.substr(0, eq), true, &key) &&
        key == "para" && PercentDecode(item.substr(eq + 1), true, &para)) {
      std::string shown = RedactedPara(act, para);
      if (shown != para) piece = std::string(item.substr(0, eq + 1)) + PercentEncode(shown);
    }
    if (!first) out += '&';
    out += piece;
    first = false;
    if (amp == std::string_view::npos) break;
    query = query.substr(amp + 1);
  }
  return out;
}

void AddJsonpContentHeaders(http::fields& headers) {
  headers.set(http::field::content_type, "application/javascript; charset=utf-8");
  headers.set("X-Content-Type-Options", "nosniff");
}

std::string JsonpReplyBody(std::string_view callback, std::string_view reply) {
  std::string body(callback);
  body += '(';
  body += TrimTokenid0(reply);
  body += ")\n";
  return body;
}

AjaxPlan EchoAJAX(const AjaxRequest& request) {
  AjaxPlan plan;
  FormValues form(request.method, request.target, request.content_type, request.body);
  plan.callback = form.Get("callback");
  std::string act = form.Get("act");
  plan.request_text = ComposeRequestText(act, form.Get("para"));
  plan.timeout = form.Get("timeout");

  Trace(TraceableTarget(request.target, act));

  // These are set before the branch is chosen, so every answer carries them; a preflight then
  // narrows Allow-Origin to the request's Origin.
  plan.headers.set(http::field::access_control_allow_origin, "*");
  plan.headers.set("Cross-Origin-Opener-Policy", "same-origin");
  plan.headers.set("Cross-Origin-Embedder-Policy", "require-corp");
  plan.headers.set("Cross-Origin-Resource-Policy", "cross-origin");

  // A preflight needs both headers and is recognized before act is looked at.
  if (!request.origin.empty() && !request.private_network.empty()) {
    plan.branch = AjaxBranch::kPreflight;
    plan.headers.set(http::field::access_control_allow_origin, request.origin);
    plan.headers.set("Access-Control-Allow-Private-Network", request.private_network);
  } else if (act == "get") {
    // Returns early with no method trace line and no body, since the session finishes these
    // branches.
    plan.branch = AjaxBranch::kLongPoll;
    return plan;
  } else if (request.method == "GET" || request.method == "POST") {
    plan.branch = AjaxBranch::kCommand;
    return plan;
  } else {
    plan.branch = AjaxBranch::kOtherMethod;
  }
  Trace(plan.callback + "(" + std::string(request.method) + ")");
  plan.body = plan.callback + "\n";
  return plan;
}

}  // namespace vbx::web
