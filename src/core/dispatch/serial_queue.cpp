/*
 * A single thread runs queued closures one by one, in order, under one mutex. async() appends and
 * wakes it, and drain() waits on a second condition until the queue is empty and nothing runs. The
 * loop honours stopping_ only once the queue is empty, so work queued before destruction still
 * runs.
 */
#include "core/dispatch/serial_queue.h"

#include <pthread.h>

namespace sorvane {

SerialQueue::SerialQueue(std::string label) : label_(std::move(label))
{
    thread_ = std::thread([this] { loop(); });
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SerialQueue::async(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void SerialQueue::drain()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && !running_; });
}

bool SerialQueue::isCurrent() const
{
    return std::this_thread::get_id() == thread_.get_id();
}

void SerialQueue::loop()
{
    // Thread names are limited to 15 characters; the tail of the label is the telling part.
    std::string name = label_.size() > 15 ? label_.substr(label_.size() - 15) : label_;
    pthread_setname_np(pthread_self(), name.c_str());
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        if (tasks_.empty()) {
            if (stopping_)
                return;
            continue;
        }
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        running_ = true;
        // The lock is released while the task runs, so a task or another thread can call async()
        // meanwhile without waiting on it.
        lock.unlock();
        task();
        // The task is destroyed before running_ is cleared, so what it captured is released before
        // drain() can return.
        task = nullptr;
        lock.lock();
        running_ = false;
        if (tasks_.empty())
            idle_.notify_all();
    }
}

} // namespace sorvane
