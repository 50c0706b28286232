#pragma once

// The one main() of the benchmark programs (BenchMain.cpp). Every program runs
// with HOME and the XDG folders in a temporary folder of its own, so that no
// settings, backups or caches reach the user's; on Qt's offscreen platform
// unless QT_QPA_PLATFORM names another, with Qt Quick's software scene graph
// there and the threaded render loop unless the environment chooses; and with
// one application object. A program that needs more says so with use().

#include <QString>

#include <functional>

namespace vesperon::bench {

enum class ApplicationKind { core, gui, widgets };

// Before the application object exists: environment and application
// attributes. `scratch` is the program's temporary folder.
using BeforeApplication = std::function<void(const QString& scratch)>;
// Once it exists, before the command line chooses the benchmarks: names,
// benchmarks registered at run time, fixtures that need the application.
using AfterApplication = std::function<void()>;

// Called once, from a namespace-scope initialiser of the program:
//   const bool setUp = vesperon::bench::use(vesperon::bench::ApplicationKind::widgets, ...);
bool use(ApplicationKind application, BeforeApplication before = {}, AfterApplication after = {});

} // namespace vesperon::bench
