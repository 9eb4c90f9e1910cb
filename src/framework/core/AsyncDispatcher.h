#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

/// The one worker thread: runs tasks off the main thread, one at a time, in posting order.
/// Tasks never touch Lua, widgets or the world model; results go back through `g_dispatcher`
/// or the shared future of `schedule`.
class AsyncDispatcher
{
public:
    using Task = std::function<void()>;

    ~AsyncDispatcher();

    void init();
    /// Stops the worker after the task it is running; queued tasks never run. Called from the worker
    /// itself (a Fatal log line on a task), it only stops: the thread cannot join itself, so its owner
    /// joins it later, or it ends with the process.
    void terminate();

    void dispatch(Task task);

    template <typename F> std::shared_future<std::invoke_result_t<F>> schedule(F&& callable)
    {
        using Result = std::invoke_result_t<F>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<F>(callable));
        std::shared_future<Result> future = task->get_future().share();
        dispatch([task] { (*task)(); });
        return future;
    }

    bool isWorkerThread() const { return std::this_thread::get_id() == m_workerId.load(); }
    /// False from the moment `terminate` is asked for, while the task then running may still finish.
    bool isRunning() const
    {
        std::lock_guard lock(m_mutex);
        return m_running;
    }

private:
    void stop();
    void dispatcherThread();

    std::deque<Task> m_tasks;
    std::thread m_worker; ///< guarded by m_threadMutex: the owner may join while the worker stops itself
    std::atomic<std::thread::id> m_workerId;
    std::mutex m_threadMutex;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_running = false;
};

extern AsyncDispatcher g_asyncDispatcher;
