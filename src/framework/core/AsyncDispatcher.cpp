#include "framework/core/AsyncDispatcher.h"

AsyncDispatcher::~AsyncDispatcher()
{
    // A run that ended without deinit (a test, an early return) must not abort on a joinable thread.
    terminate();
}

void AsyncDispatcher::init()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_running)
            return;
        m_running = true;
    }
    m_worker = std::thread(&AsyncDispatcher::dispatcherThread, this);
}

void AsyncDispatcher::terminate()
{
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_condition.notify_all();
    if (!m_worker.joinable())
        return;
    if (isWorkerThread())
        m_worker.detach();
    else
        m_worker.join();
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
