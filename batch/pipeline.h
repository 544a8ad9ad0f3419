#pragma once

// An ordered pipeline: one reader, several workers, one writer that takes the
// items in the order they were read. What waits between reader and writer is
// bounded in items and in bytes, so a slow item cannot make the rest pile up
// behind it, however many workers there are.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace stromarix::batch {

struct PipelineLimits {
    int workers = 1;
    // Items read and not yet written, at most; at least one is always let in.
    std::size_t items = 8;
    // Their weight (as the weigh function gives it), at most, give or take
    // the last item let in.
    std::uint64_t bytes = std::uint64_t{16} << 20;
};

// How many workers are worth running for `requested`: no more than there are
// cores, since a worker without a core of its own only holds finished work.
inline int runningWorkers(int requested) noexcept
{
    const unsigned cores = std::thread::hardware_concurrency();
    int n = requested < 1 ? 1 : requested;
    if (cores > 0 && static_cast<unsigned>(n) > cores)
        n = static_cast<int>(cores);
    return n;
}

namespace detail {

// The state of one run with workers, and the three loops that share it.
template <typename Item, typename Read, typename Weigh, typename Work, typename Write>
class OrderedRun {
public:
    OrderedRun(const PipelineLimits& limits, Read& read, Weigh& weigh, Work& work, Write& write)
        : m_limits(limits), m_read(read), m_weigh(weigh), m_work(work), m_write(write)
    {}

    // False when not one worker, or no reader, could be started: nothing has
    // been read then, and the caller runs the items itself.
    bool run()
    {
        // Joined on the way out, however it is left: a thread that fails to
        // start leaves the others to be stopped and joined, not the process
        // to end.
        std::vector<std::jthread> threads;
        threads.reserve(static_cast<std::size_t>(m_limits.workers) + 1);
        // The workers first: if none starts, nothing has been read yet.
        startThreads(threads, m_limits.workers, [this] { workLoop(); });
        const bool started = !threads.empty() && startThreads(threads, 1, [this] { readLoop(); });
        if (!started) {
            endWithoutReading();
            return false;
        }
        writeLoop();
        threads.clear();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return true;
    }

private:
    struct Slot {
        Item item;
        std::uint64_t weight = 0;
    };

    // Starts up to `count` threads; false when not one of them started.
    template <typename Loop>
    static bool startThreads(std::vector<std::jthread>& threads, int count, Loop loop)
    {
        const std::size_t before = threads.size();
        try {
            for (int i = 0; i < count; ++i)
                threads.emplace_back(loop);
        } catch (const std::system_error&) {
            // The system has no thread to spare: go on with those there are.
        }
        return threads.size() > before;
    }

    // Under the lock: records the first failure and wakes everyone.
    void fail(std::exception_ptr e)
    {
        if (!m_failure)
            m_failure = std::move(e);
        m_stop.request_stop();
        m_readerWakes.notify_all();
        m_workerWakes.notify_all();
        m_writerWakes.notify_all();
    }

    void endWithoutReading()
    {
        std::lock_guard lock(m_mutex);
        m_readAll = true;
        m_workerWakes.notify_all();
    }

    // Waits until there is room, or the run has stopped; true for room.
    bool waitForRoom()
    {
        std::unique_lock lock(m_mutex);
        m_readerWakes.wait(lock, [&] {
            return m_stop.stop_requested() || m_inFlight == 0 ||
                   (m_inFlight < m_limits.items && m_inFlightBytes < m_limits.bytes);
        });
        return !m_stop.stop_requested();
    }

    void readLoop()
    {
        try {
            while (waitForRoom()) {
                std::optional<Item> item = m_read(m_stop.get_token());
                std::lock_guard lock(m_mutex);
                if (!item) {
                    m_readAll = true;
                    m_workerWakes.notify_all();
                    m_writerWakes.notify_all();
                    return;
                }
                const std::uint64_t weight = m_weigh(*item);
                m_waiting.emplace_back(m_nextToRead++, Slot{std::move(*item), weight});
                ++m_inFlight;
                m_inFlightBytes += weight;
                m_workerWakes.notify_one();
            }
        } catch (...) {
            std::lock_guard lock(m_mutex);
            fail(std::current_exception());
        }
    }

    // The next item to work on, or nothing when the run is over.
    std::optional<std::pair<std::uint64_t, Slot>> takeWork()
    {
        std::unique_lock lock(m_mutex);
        m_workerWakes.wait(
            lock, [&] { return m_stop.stop_requested() || !m_waiting.empty() || m_readAll; });
        if (m_stop.stop_requested() || m_waiting.empty())
            return std::nullopt;
        std::pair<std::uint64_t, Slot> next = std::move(m_waiting.front());
        m_waiting.pop_front();
        return next;
    }

    void workLoop()
    {
        try {
            while (std::optional<std::pair<std::uint64_t, Slot>> next = takeWork()) {
                m_work(next->second.item, m_stop.get_token());
                std::lock_guard lock(m_mutex);
                const std::uint64_t number = next->first;
                m_done.emplace(number, std::move(next->second));
                if (number == m_nextToWrite)
                    m_writerWakes.notify_one();
            }
        } catch (...) {
            std::lock_guard lock(m_mutex);
            fail(std::current_exception());
        }
    }

    // The next item in reading order once it is done, or nothing at the end.
    std::optional<Slot> takeDone()
    {
        std::unique_lock lock(m_mutex);
        m_writerWakes.wait(lock, [&] {
            return m_stop.stop_requested() || m_done.contains(m_nextToWrite) ||
                   (m_readAll && m_nextToWrite == m_nextToRead);
        });
        if (m_stop.stop_requested())
            return std::nullopt;
        auto next = m_done.find(m_nextToWrite);
        if (next == m_done.end())
            return std::nullopt; // everything read has been written
        Slot slot = std::move(next->second);
        m_done.erase(next);
        return slot;
    }

    void writeLoop()
    {
        try {
            while (std::optional<Slot> slot = takeDone()) {
                m_write(slot->item);
                std::lock_guard lock(m_mutex);
                ++m_nextToWrite;
                --m_inFlight;
                m_inFlightBytes -= slot->weight;
                m_readerWakes.notify_one();
            }
        } catch (...) {
            std::lock_guard lock(m_mutex);
            fail(std::current_exception());
        }
    }

    const PipelineLimits& m_limits;
    Read& m_read;
    Weigh& m_weigh;
    Work& m_work;
    Write& m_write;

    std::mutex m_mutex;
    std::condition_variable m_readerWakes; // room for another item, or stop
    std::condition_variable m_workerWakes; // an item to work on, or the end
    std::condition_variable m_writerWakes; // an item done, or the end
    std::stop_source m_stop;
    std::exception_ptr m_failure;
    std::deque<std::pair<std::uint64_t, Slot>> m_waiting; // read, not yet taken by a worker
    std::map<std::uint64_t, Slot> m_done;                 // worked, not yet written
    std::uint64_t m_nextToRead = 0;
    std::uint64_t m_nextToWrite = 0;
    std::size_t m_inFlight = 0;
    std::uint64_t m_inFlightBytes = 0;
    bool m_readAll = false;
};

} // namespace detail

// read(stop) gives the next item or nothing at the end; once stop is
// requested (the run has failed elsewhere) it should return soon, by
// throwing if need be, even while it waits for input. weigh(item) gives the
// item's bytes; work(item, stop) runs on a worker and should return early
// once stop is requested; write(item) runs on the calling thread, in reading
// order. The first exception from any of them stops the others and leaves
// runOrdered. With one worker, or when the system cannot start a thread,
// everything runs on the calling thread. Item must be default-constructible
// and movable.
template <typename Item, typename Read, typename Weigh, typename Work, typename Write>
void runOrdered(const PipelineLimits& limits, Read read, Weigh weigh, Work work, Write write)
{
    if (limits.workers > 1) {
        detail::OrderedRun<Item, Read, Weigh, Work, Write> run(limits, read, weigh, work, write);
        if (run.run())
            return;
    }
    const std::stop_token never;
    while (std::optional<Item> item = read(never)) {
        work(*item, never);
        write(*item);
    }
}

} // namespace stromarix::batch
