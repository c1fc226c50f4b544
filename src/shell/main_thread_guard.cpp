#include "shell/main_thread_guard.hpp"

#include <QCoreApplication>
#include <QThread>
#include <QVariant>
#include <cstdio>
#include <cstdlib>

namespace ostrel::shell {

void end_after_main_thread_panic() {
  auto* app = QCoreApplication::instance();
  if (app != nullptr && QThread::currentThread() == app->thread()) {
    // exit() is a no-op outside a running loop, so also leave before it starts.
    QCoreApplication::exit(kPanicExitStatus);
    app->setProperty("ostrel_panicked", true);
    return;
  }
  std::fflush(nullptr);
  std::_Exit(kPanicExitStatus);
}

}  // namespace ostrel::shell
