#include "smallstack.h"

#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace hostcheck {
namespace {

#if defined(_WIN32)
DWORD WINAPI Run(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return 0;
}
#else
void* Run(void* work) {
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}
#endif

}  // namespace

void RunOnSmallStack(size_t bytes, const std::function<void()>& work) {
    void* argument = const_cast<std::function<void()>*>(&work);
#if defined(_WIN32)
    // The size reserved, not merely the part committed at first.
    HANDLE thread = CreateThread(nullptr, bytes, Run, argument, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread == nullptr) throw std::runtime_error("cannot start a thread of a small stack");
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
#else
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    const int sized = pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    const int started = sized == 0 ? pthread_create(&thread, &attributes, Run, argument) : sized;
    pthread_attr_destroy(&attributes);
    if (started != 0) throw std::runtime_error("cannot start a thread of a small stack");
    pthread_join(thread, nullptr);
#endif
}

}  // namespace hostcheck
