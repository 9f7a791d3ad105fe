#pragma once

#include <functional>

namespace zd {

// Must be called once on the main thread before any worker synchronizes (the application's
// start does it; tests do it in their main).
void initMainThread();
bool isMainThread();

// Runs `f` on the main thread and waits for it. An exception that `f` throws is rethrown here,
// with its own type. Returns false, without running `f`, when `skip` (evaluated on the main
// thread right before `f` would run) says so or when the main thread's loop is gone.
bool runOnMainThread(const std::function<void()> &f, const std::function<bool()> &skip = {});

} // namespace zd
