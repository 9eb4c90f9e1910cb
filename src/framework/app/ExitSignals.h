#pragma once

/// SIGINT and SIGTERM ask the application to close, as the window's close button does.
/// The signals are blocked in every thread and taken by one relay thread with sigwait, so nothing
/// runs inside a signal handler; the relay hands the request to the worker, which queues the close
/// on the main thread. Only the first signal counts.
namespace ExitSignals {

/// Call before any other thread starts, so that every thread inherits the blocked signals.
void install();
/// Stops the relay and gives both signals their default handling back.
void restoreDefault();

} // namespace ExitSignals
