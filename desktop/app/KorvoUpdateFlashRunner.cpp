/*
 * Runs one flash at a time on a background queue and reports its end on the GUI thread. All state
 * sits in one RunnerState behind its mutex. start claims it and marks the port as updating; the
 * worker's end clears both, keeps the path and outcome as the last ones, and hands queued
 * callbacks to the main thread. stop and stopAndWait reach the worker only through the port's
 * abort.
 */
#include "KorvoUpdateFlashRunner.h"

#include "DevicePort.h"
#include "Dispatch.h"
#include "KorvoUpdateSendProc.h"

#include <QCoreApplication>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

struct RunnerState {
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;
    bool succeeded = false;
    QString path;
    QString lastPath; // the flash that ended last, and whether it succeeded
    bool lastSucceeded = false;
    std::vector<std::function<void()>> idleCallbacks;
    std::vector<KorvoUpdateFlashRunner::Outcome> endCallbacks; // of the running flash
    KorvoUpdateFlashRunner::Flash flash;
};

RunnerState& state() {
    static RunnerState s;
    return s;
}

void defaultFlash(const QString& path) {
    DevicePort::sharedManager().retryOpenSerialPort();
    // The flash counts as succeeded only if the send procedure calls this back; returning alone
    // leaves succeeded false.
    KorvoUpdateSendProc::UpdateProcStrBin(path, [] { KorvoUpdateFlashRunner::noteSucceeded(); });
}

void workerEnded() {
    RunnerState& s = state();
    std::vector<std::function<void()>> callbacks;
    std::vector<KorvoUpdateFlashRunner::Outcome> outcomeCallbacks;
    QString path;
    bool succeeded;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.running = false;
        path = s.lastPath = s.path;
        succeeded = s.lastSucceeded = s.succeeded;
        s.succeeded = false;
        s.path.clear();
        DevicePort::sharedManager().setIsUpdating(false);
        callbacks.swap(s.idleCallbacks);
        // Callbacks are swapped out under the lock and run after it, so they may call the runner
        // again without deadlocking on this mutex.
        outcomeCallbacks.swap(s.endCallbacks);
    }
    s.ended.notify_all();
    // Without an application no main thread runs queued work, so the taken callbacks are dropped;
    // stopAndWait's waiters have already been woken.
    if (!QCoreApplication::instance()) return;
    if (!outcomeCallbacks.empty())
        dispatch::mainAsync([outcomeCallbacks, path, succeeded] {
            for (const auto& fn : outcomeCallbacks)
                fn(path, succeeded);
        });
    // A flash may start before these reach the GUI thread; they then wait for that one too.
    if (!callbacks.empty())
        dispatch::mainAsync([callbacks] {
            for (const auto& fn : callbacks)
                KorvoUpdateFlashRunner::whenIdle(fn);
        });
}

} // namespace

void KorvoUpdateFlashRunner::setFlashForTesting(Flash flash) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().flash = std::move(flash);
}

bool KorvoUpdateFlashRunner::start(const QString& path) {
    RunnerState& s = state();
    Flash flash;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // A second start while one runs is refused, leaving the running flash's path and callbacks
        // untouched.
        if (s.running) return false;
        // A stop from now on holds for this flash, whatever step its worker has reached.
        DevicePort::sharedManager().clearAbort();
        s.running = true;
        s.succeeded = false;
        s.path = path;
        DevicePort::sharedManager().setIsUpdating(true);
        // The testing hook, if set, replaces the default flash; it is copied under the lock, so a
        // later setFlashForTesting leaves this run's flash as it is.
        flash = s.flash ? s.flash : Flash(defaultFlash);
    }
    dispatch::globalAsync([flash, path] {
        flash(path);
        workerEnded();
    });
    return true;
}

bool KorvoUpdateFlashRunner::isRunning() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().running;
}

bool KorvoUpdateFlashRunner::hasSucceeded() {
    std::lock_guard<std::mutex> lock(state().mutex);
    // True only during a run: workerEnded resets succeeded, and the ended flash's outcome lives on
    // in lastSucceeded.
    return state().running && state().succeeded;
}

void KorvoUpdateFlashRunner::noteSucceeded() {
    std::lock_guard<std::mutex> lock(state().mutex);
    if (state().running) state().succeeded = true;
}

QString KorvoUpdateFlashRunner::currentPath() {
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().path;
}

void KorvoUpdateFlashRunner::stop() {
    if (isRunning()) DevicePort::sharedManager().abortExchange();
}

void KorvoUpdateFlashRunner::whenIdle(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (state().running) {
            state().idleCallbacks.push_back(std::move(fn));
            return;
        }
    }
    fn();
}

void KorvoUpdateFlashRunner::whenEnded(Outcome fn) {
    QString path;
    bool succeeded;
    {
        std::lock_guard<std::mutex> lock(state().mutex);
        if (state().running) {
            state().endCallbacks.push_back(std::move(fn));
            return;
        }
        path = state().lastPath;
        succeeded = state().lastSucceeded;
    }
    // With no flash running, fn gets the last flash's path and outcome at once on the caller's
    // thread; before any flash, that is an empty path and false.
    fn(path, succeeded);
}

bool KorvoUpdateFlashRunner::stopAndWait(int timeoutMs) {
    RunnerState& s = state();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.running) DevicePort::sharedManager().abortExchange();
    // The deadline is fixed before the lock is taken; this returns true at once when nothing runs,
    // and false if the worker has not ended by then.
    return s.ended.wait_until(lock, deadline, [&s] { return !s.running; });
}
