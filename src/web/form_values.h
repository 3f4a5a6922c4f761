#pragma once
// Form values of an HTTP request: the URL's query and, for POST, PUT and
// PATCH, an application/x-www-form-urlencoded or multipart/form-data body.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vbx::web {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Decodes a query text ("a=1&b=x+y%21"): '+' is a blank, %XX a byte. Pairs
// whose key or value is badly escaped, or whose key holds ';', are skipped
// (the others still count). A pair without '=' has an empty value.
FormPairs ParseQuery(std::string_view query);

// Percent-decodes `text` ('+' as blank when `plus_as_space`); false when a
// '%' is not followed by two hex digits.
bool PercentDecode(std::string_view text, bool plus_as_space, std::string* out);

// Percent-encodes every byte outside the URL-unreserved set.
std::string PercentEncode(std::string_view text);

// The non-file fields of a multipart/form-data body, in order. `content_type`
// is the request's Content-Type (its boundary parameter is used). A body that
// does not parse gives the fields read up to the fault.
FormPairs ParseMultipartFields(std::string_view content_type, std::string_view body);

// All form values of a request, body values first (for POST, PUT and PATCH
// with a form-encoded or multipart body), then the query's.
class FormValues {
 public:
  FormValues(std::string_view method, std::string_view target, std::string_view content_type,
             std::string_view body);

  // The first value of `name`, or empty text.
  std::string Get(std::string_view name) const;

 private:
  FormPairs pairs_;
};

}  // namespace vbx::web
