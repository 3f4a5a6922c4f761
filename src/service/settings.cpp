#include "service/settings.h"

namespace vbx {

ConfigINI configIni;
bool listenOnAllAddresses = false;

}  // namespace vbx
