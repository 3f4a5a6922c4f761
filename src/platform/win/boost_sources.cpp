// The cross-build has Boost headers only: Boost.JSON and Boost.URL are
// compiled here from their single-file sources instead of being linked.
#include <boost/json/src.hpp>
#include <boost/url/src.hpp>
