#pragma once
// Host names in sound addresses are replaced by numeric addresses before the
// device library sees them. Both functions block while a name is resolved and
// never fail towards the caller.

#include <string>

namespace vbx {

std::string DNS(const std::string& url);
std::string MulURLDNS(const std::string& urls);

}  // namespace vbx
