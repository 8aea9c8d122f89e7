// In-process COM server standing in for the two shell classes of the jump
// list that Wine does not provide in working form: the custom destination
// list (ICustomDestinationList) and the enumerable object collection
// (IObjectCollection / IObjectArray). Written from the published interface
// contracts; registered only in a test prefix, never installed elsewhere.
//
// Every call, every reference-count change and every object's end is written
// as one line to the file named by JUMPLIST_DOUBLE_LOG, so a test can check
// the sequence a client made and that it released everything it was handed.
// The shell links a client adds are Wine's own; the double reads them back
// through their documented interfaces when they are handed over as tasks.
//
// Wine 8's shell link property store keeps nothing: the recorder completes
// exactly that piece (see property_store.cpp).
//
// The parts: the collection (collection.cpp), the destination list
// (destination_list.cpp), the link property store recorder
// (property_store.cpp), the fault plan that JUMPLIST_DOUBLE_FAIL sets
// (fault_plan.cpp), the log (log.cpp), and here the class factories and the
// DLL's exports.
#include "jumplist_double.hpp"

namespace jumplist_double {
namespace {

// CLSIDs of the two stand-in classes (their published values).
const CLSID kDestinationList = {0x77f10cf0, 0x3db5, 0x4966, {0xb5, 0x20, 0xb7, 0xc5, 0x4f, 0xd3, 0x5e, 0xd6}};
const CLSID kObjectCollection = {0x2d3468c1, 0x36a7, 0x43b6, {0xac, 0x24, 0xd3, 0xf0, 0x2f, 0xd9, 0x60, 0x7a}};
LONG g_locks = 0;  // IClassFactory::LockServer count

// Class factories are static and uncounted; each makes one class.
class Factory final : public IClassFactory {
 public:
  explicit Factory(bool destinationList) : destinationList_(destinationList) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    HRESULT hr = planned(destinationList_ ? "CreateDestinationList" : "CreateObjectCollection");
    if (FAILED(hr)) {
      logLine("Create%s -> 0x%08lx", destinationList_ ? "DestinationList" : "ObjectCollection", (unsigned long)hr);
      return hr;
    }
    if (destinationList_) {
      store::installIfNeeded();
      ICustomDestinationList* list = newDestinationList();
      hr = list->QueryInterface(riid, ppv);
      list->Release();
    } else {
      IObjectCollection* collection = newCollection("ObjectCollection");
      hr = collection->QueryInterface(riid, ppv);
      collection->Release();
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock)
      InterlockedIncrement(&g_locks);
    else
      InterlockedDecrement(&g_locks);
    return S_OK;
  }

 private:
  bool destinationList_;
};

Factory g_destinationListFactory(true);
Factory g_collectionFactory(false);

}  // namespace
}  // namespace jumplist_double

using jumplist_double::g_live;
using jumplist_double::g_locks;
using jumplist_double::logLine;

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid == jumplist_double::kDestinationList)
    return jumplist_double::g_destinationListFactory.QueryInterface(riid, ppv);
  if (clsid == jumplist_double::kObjectCollection)
    return jumplist_double::g_collectionFactory.QueryInterface(riid, ppv);
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() {
  return g_live == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

// Objects alive when the process lets the server go are leaks of the client.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH && g_live != 0) logLine("unload with %ld live object(s)", g_live);
  return TRUE;
}
