/*
 * Opens a named shared-memory block with two semaphores, then offers locking and signalling on
 * them. open() maps the block first and the semaphores second, and goes through close() if either
 * semaphore is refused. The lock and signal calls use the handles that a successful open leaves
 * behind. Closing drops this process's handles, while the names last until unlink() removes them.
 */
#include "platform/RequestBlock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

bool validName(const std::string& name) {
    // The name becomes part of a file path in openSemaphore; the character list below keeps
    // slashes out of it.
    if (name.empty() || name.size() > 200 || name[0] == '.') return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Ours, and nobody else's to open: an object that another user made (or
// made readable for others) could feed us requests or read them.
bool ownerOnly(const struct stat& st) { return st.st_uid == geteuid() && (st.st_mode & 077) == 0; }

// Named semaphores live as "sem.<name>" in the shared-memory file system
// (sem_overview(7)); that file is where their owner and mode are seen.
sem_t* openSemaphore(const std::string& name, unsigned initial) {
    sem_t* sem = sem_open(("/" + name).c_str(), O_CREAT, 0600, initial);
    if (sem == SEM_FAILED) return SEM_FAILED;
    struct stat st;
    if (stat(("/dev/shm/sem." + name).c_str(), &st) != 0 || !ownerOnly(st)) {
        sem_close(sem);
        return SEM_FAILED;
    }
    return sem;
}

}  // namespace

RequestBlock::~RequestBlock() { close(); }

bool RequestBlock::open(const std::string& name, std::uint32_t capacity, std::size_t recordSize) {
    close();
    if (!validName(name) || recordSize == 0) return false;
    const std::string blockName = "/" + name;
    // O_EXCL makes one process the creator, and that one alone sets the size. New shared memory
    // reads as zero, so the count starts at 0.
    int fd = shm_open(blockName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
        if (ftruncate(fd, static_cast<off_t>(HeaderSize + std::size_t(capacity) * recordSize)) != 0) {
            ::close(fd);
            shm_unlink(blockName.c_str());
            return false;
        }
    } else if (errno == EEXIST) {
        fd = shm_open(blockName.c_str(), O_RDWR, 0);
    }
    if (fd < 0) return false;

    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ownerOnly(st) ||
        st.st_size < static_cast<off_t>(HeaderSize + recordSize)) {
        ::close(fd);
        return false;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (view == MAP_FAILED) return false;
    view_ = static_cast<unsigned char*>(view);
    size_ = size;
    // The size comes from the object, since the capacity argument counts only at creation. With
    // 4096 bytes and 100-byte records, (4096 - 4) / 100 gives 40, and the last 92 bytes stay
    // outside the capacity.
    capacity_ = static_cast<std::uint32_t>((size - HeaderSize) / recordSize);

    // The initial values take effect only when a semaphore is created: 0 makes the first wait
    // block until a post, 1 lets the first lock through.
    signal_ = openSemaphore(name + ".signal", 0);
    lock_ = openSemaphore(name + ".lock", 1);
    if (signal_ == SEM_FAILED || lock_ == SEM_FAILED) {
        close();
        return false;
    }
    return true;
}

void RequestBlock::close() {
    if (view_) munmap(view_, size_);
    view_ = nullptr;
    size_ = 0;
    capacity_ = 0;
    if (signal_ != SEM_FAILED) sem_close(signal_);
    if (lock_ != SEM_FAILED) sem_close(lock_);
    signal_ = lock_ = SEM_FAILED;
}

void RequestBlock::unlink(const std::string& name) {
    if (!validName(name)) return;
    shm_unlink(("/" + name).c_str());
    sem_unlink(("/" + name + ".signal").c_str());
    sem_unlink(("/" + name + ".lock").c_str());
}

bool RequestBlock::lock(int timeoutMs) {
    if (lock_ == SEM_FAILED) return false;
    if (timeoutMs < 0) {
        while (sem_wait(lock_) != 0)
            if (errno != EINTR) return false;
        return true;
    }
    timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += timeoutMs / 1000;
    until.tv_nsec += long(timeoutMs % 1000) * 1000000;
    // The wait rejects nanoseconds of a full second or more, so they are carried: 2500 ms on top
    // of 700000000 ns gives 1200000000, which becomes 200000000 and one more second.
    if (until.tv_nsec >= 1000000000) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000;
    }
    // The deadline is absolute, so resuming after an interruption does not lengthen the wait.
    while (sem_clockwait(lock_, CLOCK_MONOTONIC, &until) != 0)
        if (errno != EINTR) return false;
    return true;
}

void RequestBlock::unlock() {
    if (lock_ != SEM_FAILED) sem_post(lock_);
}

void RequestBlock::waitSignal() {
    if (signal_ == SEM_FAILED) return;
    while (sem_wait(signal_) != 0 && errno == EINTR) {
    }
}

void RequestBlock::signal() {
    if (signal_ != SEM_FAILED) sem_post(signal_);
}

}  // namespace platform
