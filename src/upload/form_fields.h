#pragma once
// The form fields that an upload sends before its file: the query of the
// upload address, read as an HTML form query.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vbx {

// Key -> every value given for it, in address order. Only the first value of
// each key is sent; the keys are sent in the map's (ascending byte) order.
using FormFields = std::map<std::string, std::vector<std::string>>;

// Reads the query of `url` (after the first "?", before any "#"). Pieces split
// at "&"; a piece that is empty or holds ";" is skipped; a piece splits at its
// first "=" (none: empty value); key and value are form-unescaped ("+" is a
// space, "%XX" a byte) and a piece with a malformed escape is skipped.
FormFields ParseFormFields(std::string_view url);

// "map[k1:[v1 v2] k2:[]]": keys in ascending byte order, values space-separated.
std::string FormFieldsLine(const FormFields& fields);

}  // namespace vbx
