// The shared block through which another process of the same user leaves
// requests for the program: a shared-memory object holding the block, a
// semaphore that signals new requests and one that guards the block.
//
// All three are owner-only (mode 0600).  Objects that already exist are used
// only when they belong to this user and nobody else may open them;
// otherwise open fails.  The block is used as it is laid out by its creator:
// a 32-bit count and then whole records; its capacity is what the mapping
// holds, whatever the count claims.
#pragma once

#include <semaphore.h>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class RequestBlock {
public:
    static constexpr std::size_t HeaderSize = 4;

    RequestBlock() = default;
    ~RequestBlock();
    RequestBlock(const RequestBlock&) = delete;
    RequestBlock& operator=(const RequestBlock&) = delete;

    // Opens the objects named after name (letters, digits, ".", "-" and "_"
    // only): the block "/<name>", the semaphores "/<name>.signal" and
    // "/<name>.lock".  A block that does not exist yet is made with room for
    // capacity records of recordSize bytes.  False when a name is bad, an
    // object cannot be made, or an existing one is not safely ours.
    bool open(const std::string& name, std::uint32_t capacity, std::size_t recordSize);
    // Unmaps the block and closes the semaphores; the objects stay for the
    // other side.
    void close();
    // Removes the three names (the creator's part once nobody needs them).
    static void unlink(const std::string& name);

    bool isOpen() const { return view_ != nullptr; }
    unsigned char* view() const { return view_; }
    std::size_t size() const { return size_; }
    // Whole records the mapping holds behind the count.
    std::uint32_t capacity() const { return capacity_; }

    // Takes the guard, waiting up to timeoutMs (-1: without limit); false
    // when the time passed first.
    bool lock(int timeoutMs);
    void unlock();
    // Waits without limit for a signal (one per post).
    void waitSignal();
    void signal();

private:
    unsigned char* view_ = nullptr;
    std::size_t size_ = 0;
    std::uint32_t capacity_ = 0;
    sem_t* signal_ = SEM_FAILED;
    sem_t* lock_ = SEM_FAILED;
};

}  // namespace platform
