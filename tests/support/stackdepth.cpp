#include "support/stackdepth.h"

#if !defined(_WIN32)

#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace quorvane::testing {
namespace {

constexpr unsigned char kUntouched = 0xA5;

struct Run {
    const std::function<void()>* work;
    uintptr_t entry;  // the stack pointer's height where `work` is called
};

[[gnu::noinline]] void* RunWork(void* argument) {
    auto* run = static_cast<Run*>(argument);
    volatile char mark = 0;
    run->entry = reinterpret_cast<uintptr_t>(&mark);
    (*run->work)();
    return nullptr;
}

}  // namespace

size_t StackUsedOnThread(size_t stackSize, const std::function<void()>& work) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t size = (stackSize + page - 1) / page * page;
    void* mapped = mmap(nullptr, size + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::runtime_error("mmap failed");
    auto* guard = static_cast<unsigned char*>(mapped);
    unsigned char* stack = guard + page;
    mprotect(guard, page, PROT_NONE);
    std::memset(stack, kUntouched, size);

    Run run{&work, 0};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, size);
    pthread_t thread;
    const int failed = pthread_create(&thread, &attributes, RunWork, &run);
    pthread_attr_destroy(&attributes);
    if (failed != 0) {
        munmap(mapped, size + page);
        throw std::runtime_error("pthread_create failed");
    }
    pthread_join(thread, nullptr);

    // The stack grows down: the lowest byte written is as deep as the thread ever went.
    size_t untouched = 0;
    while (untouched < size && stack[untouched] == kUntouched) ++untouched;
    const uintptr_t deepest = reinterpret_cast<uintptr_t>(stack + untouched);
    munmap(mapped, size + page);
    return run.entry > deepest ? run.entry - deepest : 0;
}

}  // namespace quorvane::testing

#endif
