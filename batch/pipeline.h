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

// read() gives the next item or nothing at the end; weigh(item) its bytes;
// work(item, stop) runs on a worker and should return early once stop is
// requested; write(item) runs on the calling thread, in reading order. The
// first exception from any of them stops the others and leaves runOrdered.
// With one worker everything runs on the calling thread. Item must be
// default-constructible and movable.
template <typename Item, typename Read, typename Weigh, typename Work, typename Write>
void runOrdered(const PipelineLimits& limits, Read read, Weigh weigh, Work work, Write write)
{
    if (limits.workers <= 1) {
        while (std::optional<Item> item = read()) {
            work(*item, std::stop_token{});
            write(*item);
        }
        return;
    }

    struct Slot {
        Item item;
        std::uint64_t weight = 0;
    };
    std::mutex mutex;
    std::condition_variable readerWakes; // room for another item, or stop
    std::condition_variable workerWakes; // an item to work on, or the end
    std::condition_variable writerWakes; // an item done, or the end
    std::stop_source stop;
    std::exception_ptr failure;
    std::deque<std::pair<std::uint64_t, Slot>> waiting; // read, not yet taken by a worker
    std::map<std::uint64_t, Slot> done;                 // worked, not yet written
    std::uint64_t nextToRead = 0;
    std::uint64_t nextToWrite = 0;
    std::size_t inFlight = 0;
    std::uint64_t inFlightBytes = 0;
    bool readAll = false;

    // Under the lock: records the first failure and wakes everyone.
    auto fail = [&](std::exception_ptr e) {
        if (!failure)
            failure = std::move(e);
        stop.request_stop();
        readerWakes.notify_all();
        workerWakes.notify_all();
        writerWakes.notify_all();
    };

    std::thread reader([&] {
        try {
            for (;;) {
                {
                    std::unique_lock lock(mutex);
                    readerWakes.wait(lock, [&] {
                        return stop.stop_requested() || inFlight == 0 ||
                               (inFlight < limits.items && inFlightBytes < limits.bytes);
                    });
                    if (stop.stop_requested())
                        return;
                }
                std::optional<Item> item = read();
                std::lock_guard lock(mutex);
                if (!item) {
                    readAll = true;
                    workerWakes.notify_all();
                    writerWakes.notify_all();
                    return;
                }
                const std::uint64_t weight = weigh(*item);
                waiting.emplace_back(nextToRead++, Slot{std::move(*item), weight});
                ++inFlight;
                inFlightBytes += weight;
                workerWakes.notify_one();
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            fail(std::current_exception());
        }
    });

    auto worker = [&] {
        try {
            for (;;) {
                std::uint64_t number = 0;
                Slot slot;
                {
                    std::unique_lock lock(mutex);
                    workerWakes.wait(
                        lock, [&] { return stop.stop_requested() || !waiting.empty() || readAll; });
                    if (stop.stop_requested() || waiting.empty())
                        return;
                    number = waiting.front().first;
                    slot = std::move(waiting.front().second);
                    waiting.pop_front();
                }
                work(slot.item, stop.get_token());
                std::lock_guard lock(mutex);
                done.emplace(number, std::move(slot));
                if (number == nextToWrite)
                    writerWakes.notify_one();
            }
        } catch (...) {
            std::lock_guard lock(mutex);
            fail(std::current_exception());
        }
    };
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(limits.workers));
    for (int i = 0; i < limits.workers; ++i)
        workers.emplace_back(worker);

    try {
        for (;;) {
            Slot slot;
            {
                std::unique_lock lock(mutex);
                writerWakes.wait(lock, [&] {
                    return stop.stop_requested() || done.contains(nextToWrite) ||
                           (readAll && nextToWrite == nextToRead);
                });
                if (stop.stop_requested())
                    break;
                auto next = done.find(nextToWrite);
                if (next == done.end())
                    break; // everything read has been written
                slot = std::move(next->second);
                done.erase(next);
            }
            write(slot.item);
            std::lock_guard lock(mutex);
            ++nextToWrite;
            --inFlight;
            inFlightBytes -= slot.weight;
            readerWakes.notify_one();
        }
    } catch (...) {
        std::lock_guard lock(mutex);
        fail(std::current_exception());
    }

    reader.join();
    for (std::thread& t : workers)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace stromarix::batch
