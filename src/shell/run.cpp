#include "shell/run.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <optional>

#include "base/panic.h"
#include "config/app_context.h"
#include "config/page_table.h"
#include "framework/app.h"
#include "framework/backend.h"
#include "gateway/boot_log.h"
#include "gateway/shutdown.h"
#include "platform/paths.h"
#include "shell/boot_window.h"
#include "shell/error_reporting.h"
#include "shell/port_guard.h"
#include "shell/window_lifecycle.h"

namespace trevani {
namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

struct ContextJob {
  std::optional<fw::AppContext> context;
  bool panicked = false;
  std::atomic<bool> done{false};
};

void* make_context_on_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->context = config::make_app_context(config::embedded_page_table());
  } catch (const PanicUnwind&) {
    job->panicked = true;
  }
  job->done = true;
  return nullptr;
}

// The configuration is made on its own thread with an 8 MiB stack; the main
// thread waits for it but keeps serving dialogs, so that a panic reported on
// that thread can show its dialog.
fw::AppContext create_context() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, context_stack_size);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, make_context_on_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0)
    panic(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  fw::backend().serve_until([&] { return job.done.load(); });
  pthread_join(thread, nullptr);
  if (job.panicked || !job.context) {
    std::fputs("the generated configuration panicked during creation\n", stderr);
    std::fflush(nullptr);
    std::_Exit(panic_exit_code);
  }
  return std::move(*job.context);
}

void write_start_lines() {
  write_boot_log("进程启动");
  if (auto exe = platform::executable_path()) write_boot_log("程序 " + *exe);
  if (auto cwd = platform::current_dir()) write_boot_log("工作目录 " + *cwd);
}

}  // namespace

void run(const ToolkitStart& start_toolkit) {
  run_or_exit_on_panic([&] {
    write_start_lines();
    install_panic_reporting();
    // Its failure (no display) comes from inside the toolkit, which cannot
    // unwind: it is reported as the build error, then the process ends.
    start_toolkit([](const std::string& error) { panic_and_exit("启动澄屿失败: " + error); });
    guard_gateway_port();

    fw::Builder builder;
    builder.plugin(fw::single_instance_plugin(raise_existing_window))
        .plugin(fw::dialog_plugin())
        .plugin(fw::updater_plugin())
        .plugin(fw::opener_plugin())
        .setup(on_setup);
    auto context = create_context();
    auto app = builder.build(std::move(context));
    if (!app) panic("启动澄屿失败: " + app.error());
    app->run(handle_run_event);
  });
  std::_Exit(panic_exit_code);
}

}  // namespace trevani
