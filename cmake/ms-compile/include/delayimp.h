// The delay-load helper's interface as Microsoft documents it ("Understand
// the delay load helper function"), for the Microsoft-mode compile only:
// Wine ships no delayimp.h. Just what the sources use; MSVC builds take the
// SDK's own header.
#pragma once
#include <windows.h>

#ifdef __cplusplus
#define DELAYIMP_EXTERN_C extern "C"
#else
#define DELAYIMP_EXTERN_C extern
#endif

typedef struct DelayLoadProc {
  BOOL fImportByName;
  union {
    LPCSTR szProcName;
    DWORD dwOrdinal;
  };
} DelayLoadProc;

typedef struct DelayLoadInfo {
  DWORD cb;
  const void* pidd;  // PCImgDelayDescr: the delay-load descriptor
  FARPROC* ppfn;
  LPCSTR szDll;
  DelayLoadProc dlp;
  HMODULE hmodCur;
  FARPROC pfnCur;
  DWORD dwLastError;
} DelayLoadInfo, *PDelayLoadInfo;

enum {
  dliStartProcessing,
  dliNoteStartProcessing = dliStartProcessing,
  dliNotePreLoadLibrary,
  dliNotePreGetProcAddress,
  dliFailLoadLib,
  dliFailGetProc,
  dliNoteEndProcessing,
};

typedef FARPROC(WINAPI* PfnDliHook)(unsigned dliNotify, PDelayLoadInfo pdli);

// Declared const since Visual Studio 2015 Update 3: a definition then needs
// `const` too, and this declaration gives it external linkage.
DELAYIMP_EXTERN_C const PfnDliHook __pfnDliNotifyHook2;
DELAYIMP_EXTERN_C const PfnDliHook __pfnDliFailureHook2;
