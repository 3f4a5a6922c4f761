#include "web/io_runtime.h"

#include <boost/asio/executor_work_guard.hpp>
#include <thread>

namespace vbx::web {

boost::asio::io_context& SharedIo() {
  // Built once and never destroyed: listener threads and the event poster may
  // still use it while the process exits.
  static boost::asio::io_context* io = [] {
    auto* context = new boost::asio::io_context(kIoThreads);
    auto* guard = new boost::asio::executor_work_guard<boost::asio::io_context::executor_type>(
        context->get_executor());
    (void)guard;
    for (int i = 0; i < kIoThreads; ++i) {
      std::thread([context] { context->run(); }).detach();
    }
    return context;
  }();
  return *io;
}

}  // namespace vbx::web
