#include "framework/core/AsyncDispatcher.h"

AsyncDispatcher::~AsyncDispatcher()
{
    if (isWorkerThread()) {
        // exit() called on the worker (a Fatal log line on a task): the thread ends with the process.
        stop();
        std::lock_guard threadLock(m_threadMutex);
        if (m_worker.joinable())
            m_worker.detach();
        return;
    }
    // A run that ended without deinit (a test, an early return) must not abort on a joinable thread.
    terminate();
}

void AsyncDispatcher::init()
{
    std::lock_guard threadLock(m_threadMutex);
    {
        std::lock_guard lock(m_mutex);
        if (m_running)
            return;
        m_running = true;
    }
    // A worker that stopped itself is still joinable until its owner joins it.
    if (m_worker.joinable())
        m_worker.join();
    m_workerId = std::thread::id();
    m_worker = std::thread(&AsyncDispatcher::dispatcherThread, this);
}

void AsyncDispatcher::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_condition.notify_all();
}

void AsyncDispatcher::terminate()
{
    stop();
    if (isWorkerThread())
        return;
    std::lock_guard threadLock(m_threadMutex);
    if (m_worker.joinable())
        m_worker.join();
    // A later thread may get the joined one's id.
    m_workerId = std::thread::id();
}

void AsyncDispatcher::dispatch(Task task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_condition.notify_all();
}

void AsyncDispatcher::dispatcherThread()
{
    // Set here rather than by init so that it is right before the first task runs.
    m_workerId = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    while (true) {
        m_condition.wait(lock, [this] { return !m_tasks.empty() || !m_running; });
        if (!m_running)
            return;
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        lock.unlock();
        task();
        lock.lock();
    }
}
