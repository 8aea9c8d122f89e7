// The enumerable object collection (IObjectCollection / IObjectArray) that
// Wine does not register; also used, empty, as the removed-destinations
// array of the destination list.
#include "jumplist_double.hpp"

namespace jumplist_double {
namespace {

// Keeps an ordered list of COM objects and owns one reference per entry: adding stores a
// reference, and removal, Clear and destruction give it back through releaseItem, which logs the
// count left. The same object added twice takes two entries and two references. The shared counter
// decides the collection's own lifetime, and its destructor empties the list.
class Collection final : public IObjectCollection, public Counted {
 public:
  explicit Collection(const char* kind) : Counted(kind) {}
  ~Collection() override { clear(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // IObjectCollection derives from IObjectArray, and that from IUnknown, so one pointer answers
    // all three.
    if (riid == IID_IUnknown || riid == IID_IObjectArray || riid == IID_IObjectCollection) {
      *ppv = static_cast<IObjectCollection*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }

  HRESULT STDMETHODCALLTYPE GetCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = UINT(items_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAt(UINT index, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (index >= items_.size()) return E_INVALIDARG;
    // The item's own QueryInterface takes the caller's reference; the collection's stays as it
    // was.
    return items_[index]->QueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE AddObject(IUnknown* item) override {
    // Asked before the null check, so a call with a null item still counts towards the N of
    // AddObject#N.
    HRESULT hr = planned("AddObject");
    if (SUCCEEDED(hr) && !item) hr = E_POINTER;
    if (SUCCEEDED(hr)) {
      item->AddRef();
      items_.push_back(item);
    }
    logLine("%s AddObject -> 0x%08lx count=%u", name().c_str(), (unsigned long)hr, unsigned(items_.size()));
    return hr;
  }
  HRESULT STDMETHODCALLTYPE AddFromArray(IObjectArray* source) override {
    if (!source) return E_POINTER;
    UINT n = 0;
    HRESULT hr = source->GetCount(&n);
    for (UINT i = 0; SUCCEEDED(hr) && i < n; ++i) {
      IUnknown* item = nullptr;
      hr = source->GetAt(i, IID_IUnknown, reinterpret_cast<void**>(&item));
      // GetAt already took the reference kept here, so no AddRef follows. If the third of five
      // items fails, the first two stay and the error is returned.
      if (SUCCEEDED(hr)) items_.push_back(item);
    }
    logLine("%s AddFromArray -> 0x%08lx count=%u", name().c_str(), (unsigned long)hr, unsigned(items_.size()));
    return hr;
  }
  HRESULT STDMETHODCALLTYPE RemoveObjectAt(UINT index) override {
    if (index >= items_.size()) return E_INVALIDARG;
    // Must come before the erase, which shifts later items down by one.
    releaseItem(index);
    items_.erase(items_.begin() + index);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clear() override {
    clear();
    return S_OK;
  }

 private:
  // The count an item is left with tells whether the client kept a
  // reference of its own: 0 means the collection held the last one.
  void releaseItem(size_t index) {
    ULONG left = items_[index]->Release();
    logLine("%s releases item %u -> %lu", name().c_str(), unsigned(index), left);
  }
  void clear() {
    for (size_t i = 0; i < items_.size(); ++i) releaseItem(i);
    items_.clear();
  }
  std::vector<IUnknown*> items_;
};

}  // namespace

IObjectCollection* newCollection(const char* kind, std::string* name) {
  auto* collection = new Collection(kind);
  // This first reference belongs to the caller, who must release it.
  collection->AddRef();
  if (name) *name = collection->name();
  return collection;
}

}  // namespace jumplist_double
