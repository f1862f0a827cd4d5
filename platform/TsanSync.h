#pragma once

// ThreadSanitizer cannot see the locks inside Qt (Qt's mutexes are futex words in a library
// that is not instrumented), so the order that handing an object through Qt's event queue gives
// between two threads is told to it here: the sending thread releases the object's address
// before it hands the object over, the receiving thread acquires it before it first looks at it.
// In every other build these are empty.

#if defined(__SANITIZE_THREAD__)
#define PRAVEL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PRAVEL_THREAD_SANITIZER 1
#endif
#endif

#if defined(PRAVEL_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define PRAVEL_TSAN_RELEASE(addr) __tsan_release(const_cast<void*>(static_cast<const void*>(addr)))
#define PRAVEL_TSAN_ACQUIRE(addr) __tsan_acquire(const_cast<void*>(static_cast<const void*>(addr)))
#else
#define PRAVEL_TSAN_RELEASE(addr) static_cast<void>(addr)
#define PRAVEL_TSAN_ACQUIRE(addr) static_cast<void>(addr)
#endif
