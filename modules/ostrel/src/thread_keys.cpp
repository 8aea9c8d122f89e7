// Per-thread keys and once-controls of the mingw-w64 runtime, kept on the
// system's own thread-local storage so that unloading the DLL frees them.
//
// libgcc's emulated thread-locals (every thread_local here, the support
// library's call state among them) and libstdc++'s call_once stand on the
// POSIX keys and once-controls, which the static winpthreads provides. It
// keeps a record per thread that uses them (a duplicate of the thread's
// handle, an event) and, for its key table, a lock with two semaphores, and
// it frees the record only when a thread ends while the DLL is loaded. A
// worker that is the addon's only holder unloads the DLL on its own thread
// before that thread ends, so each worker left four handles behind (and a
// TLS index). The link wraps the five functions (CMakeLists.txt): the
// runtime's calls land here, nothing of winpthreads' per-thread machinery is
// started, and the unload frees what these keys hold.
//
// MSVC builds have native thread-locals and a once of the system: nothing
// to do there.
#if defined(__MINGW32__)

#include <windows.h>

#include <cerrno>
#include <pthread.h>

namespace {

// libgcc asks for one key, libstdc++ for a few at most.
constexpr unsigned kKeys = 32;

struct Key {
  DWORD index = TLS_OUT_OF_INDEXES;
  void (*destructor)(void*) = nullptr;
  bool used = false;
};

SRWLOCK keysLock = SRWLOCK_INIT;
Key keys[kKeys];

// A key handed out, or null. Its slot is written before its number is
// handed out and stays until the key is deleted.
const Key* keyOf(pthread_key_t key) { return key < kKeys && keys[key].used ? &keys[key] : nullptr; }

// The calling thread's values go to their destructors, as when a thread
// ends: a destructor may set values again, so up to four rounds.
void endThread() {
  for (int round = 0; round < 4; ++round) {
    bool ran = false;
    for (pthread_key_t k = 0; k < kKeys; ++k) {
      AcquireSRWLockShared(&keysLock);
      Key key = keys[k];
      ReleaseSRWLockShared(&keysLock);
      if (!key.used) continue;
      void* value = TlsGetValue(key.index);
      if (value == nullptr) continue;
      TlsSetValue(key.index, nullptr);
      if (key.destructor != nullptr) {
        key.destructor(value);
        ran = true;
      }
    }
    if (!ran) return;
  }
}

// The unload: every TLS index goes back to the system.
void freeKeys() {
  AcquireSRWLockExclusive(&keysLock);
  for (Key& key : keys) {
    if (key.used) TlsFree(key.index);
    key = Key();
  }
  ReleaseSRWLockExclusive(&keysLock);
}

// One lock for every once-control: an initialiser runs once, the others
// wait. The thread that holds it may start another once-control's
// initialiser from inside (call_once's first thread-local use does).
SRWLOCK onceLock = SRWLOCK_INIT;
volatile LONG onceOwner = 0;

class OnceHeld {
 public:
  OnceHeld() : nested_(static_cast<DWORD>(InterlockedCompareExchange(&onceOwner, 0, 0)) == GetCurrentThreadId()) {
    if (nested_) return;
    AcquireSRWLockExclusive(&onceLock);
    InterlockedExchange(&onceOwner, static_cast<LONG>(GetCurrentThreadId()));
  }
  // Also when the initialiser throws: the control stays unrun.
  ~OnceHeld() {
    if (nested_) return;
    InterlockedExchange(&onceOwner, 0);
    ReleaseSRWLockExclusive(&onceLock);
  }
  OnceHeld(const OnceHeld&) = delete;
  OnceHeld& operator=(const OnceHeld&) = delete;

 private:
  bool nested_;
};

}  // namespace

extern "C" {

int __wrap_pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
  DWORD index = TlsAlloc();
  if (index == TLS_OUT_OF_INDEXES) return EAGAIN;
  AcquireSRWLockExclusive(&keysLock);
  for (pthread_key_t k = 0; k < kKeys; ++k) {
    if (keys[k].used) continue;
    keys[k].index = index;
    keys[k].destructor = destructor;
    keys[k].used = true;
    ReleaseSRWLockExclusive(&keysLock);
    *key = k;
    return 0;
  }
  ReleaseSRWLockExclusive(&keysLock);
  TlsFree(index);
  return EAGAIN;
}

int __wrap_pthread_key_delete(pthread_key_t key) {
  AcquireSRWLockExclusive(&keysLock);
  if (keyOf(key) == nullptr) {
    ReleaseSRWLockExclusive(&keysLock);
    return EINVAL;
  }
  TlsFree(keys[key].index);
  keys[key] = Key();
  ReleaseSRWLockExclusive(&keysLock);
  return 0;
}

// The thread's last error is kept: TlsGetValue clears it, and a
// thread-local read may sit between a failed system call and its
// GetLastError().
void* __wrap_pthread_getspecific(pthread_key_t key) {
  DWORD lastError = GetLastError();
  const Key* k = keyOf(key);
  void* value = k != nullptr ? TlsGetValue(k->index) : nullptr;
  SetLastError(lastError);
  return value;
}

int __wrap_pthread_setspecific(pthread_key_t key, const void* value) {
  DWORD lastError = GetLastError();
  const Key* k = keyOf(key);
  int status = k == nullptr ? EINVAL : TlsSetValue(k->index, const_cast<void*>(value)) ? 0 : ENOMEM;
  SetLastError(lastError);
  return status;
}

int __wrap_pthread_once(pthread_once_t* once, void (*init)(void)) {
  if (InterlockedCompareExchange(once, 0, 0) == 1) return 0;
  OnceHeld held;
  if (*once == 0) {
    init();
    InterlockedExchange(once, 1);
  }
  return 0;
}

// A thread that ends while the DLL is loaded frees its values; the unload
// (FreeLibrary, reserved == NULL) frees the unloading thread's and gives the
// keys back. At process exit (reserved != NULL) nothing needs freeing.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_THREAD_DETACH) {
    endThread();
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    endThread();
    freeKeys();
  }
  return TRUE;
}

}  // extern "C"

#endif
