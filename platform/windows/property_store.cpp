// The link property store recorder. Wine 8's shell link has a property
// store whose SetValue and Commit answer S_OK and keep nothing, and whose
// GetValue answers E_NOTIMPL. When the double finds the store so (it probes
// one link), it completes exactly that piece in the process it is loaded
// into: the three methods of the link's property store are routed through a
// recorder that still calls Wine's own methods and keeps what was set, per
// store, for the length of one destination list. A store that keeps its
// values (Windows) is left alone.
#include "jumplist_double.hpp"

#include <map>
#include <utility>

namespace jumplist_double {
namespace store {
namespace {

using GetValueFn = HRESULT(STDMETHODCALLTYPE*)(IPropertyStore*, REFPROPERTYKEY, PROPVARIANT*);
using SetValueFn = HRESULT(STDMETHODCALLTYPE*)(IPropertyStore*, REFPROPERTYKEY, REFPROPVARIANT);
using CommitFn = HRESULT(STDMETHODCALLTYPE*)(IPropertyStore*);
// Slots of IPropertyStore's table after IUnknown's three: GetCount, GetAt,
// GetValue, SetValue, Commit.
constexpr int kGetValue = 5, kSetValue = 6, kCommit = 7;

GetValueFn wineGetValue = nullptr;
SetValueFn wineSetValue = nullptr;
CommitFn wineCommit = nullptr;

struct Values {
  std::vector<std::pair<PROPERTYKEY, PROPVARIANT>> pending, committed;
};
std::map<IPropertyStore*, Values> records;

bool sameKey(const PROPERTYKEY& a, const PROPERTYKEY& b) { return a.fmtid == b.fmtid && a.pid == b.pid; }

void put(std::vector<std::pair<PROPERTYKEY, PROPVARIANT>>& list, const PROPERTYKEY& key, const PROPVARIANT& value) {
  for (auto& e : list)
    if (sameKey(e.first, key)) {
      PropVariantClear(&e.second);
      PropVariantCopy(&e.second, &value);
      return;
    }
  PROPVARIANT copy;
  PropVariantInit(&copy);
  PropVariantCopy(&copy, &value);
  list.emplace_back(key, copy);
}

const PROPVARIANT* find(const std::vector<std::pair<PROPERTYKEY, PROPVARIANT>>& list, const PROPERTYKEY& key) {
  for (auto& e : list)
    if (sameKey(e.first, key)) return &e.second;
  return nullptr;
}

HRESULT STDMETHODCALLTYPE setValue(IPropertyStore* self, REFPROPERTYKEY key, REFPROPVARIANT value) {
  HRESULT hr = wineSetValue(self, key, value);
  if (SUCCEEDED(hr)) put(records[self].pending, key, value);
  return hr;
}

HRESULT STDMETHODCALLTYPE commit(IPropertyStore* self) {
  HRESULT hr = wineCommit(self);
  if (SUCCEEDED(hr)) {
    Values& v = records[self];
    for (auto& e : v.pending) {
      put(v.committed, e.first, e.second);
      PropVariantClear(&e.second);
    }
    v.pending.clear();
  }
  return hr;
}

HRESULT STDMETHODCALLTYPE getValue(IPropertyStore* self, REFPROPERTYKEY key, PROPVARIANT* out) {
  auto r = records.find(self);
  if (r != records.end() && out) {
    const PROPVARIANT* v = find(r->second.pending, key);
    if (!v) v = find(r->second.committed, key);
    if (v) return PropVariantCopy(out, v);
  }
  HRESULT hr = wineGetValue(self, key, out);
  if (hr == E_NOTIMPL && out) {  // an unset key reads as empty, as documented
    PropVariantInit(out);
    hr = S_OK;
  }
  return hr;
}

}  // namespace

void clearAll() {
  for (auto& r : records) {
    for (auto& e : r.second.pending) PropVariantClear(&e.second);
    for (auto& e : r.second.committed) PropVariantClear(&e.second);
  }
  records.clear();
}

bool committed(IUnknown* item, const PROPERTYKEY& key, PROPVARIANT* out) {
  IPropertyStore* s = nullptr;
  if (FAILED(item->QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&s)))) return false;
  bool found = false;
  if (wineSetValue) {
    auto r = records.find(s);
    const PROPVARIANT* v = r == records.end() ? nullptr : find(r->second.committed, key);
    if (v) found = SUCCEEDED(PropVariantCopy(out, v));
  } else {
    found = SUCCEEDED(s->GetValue(key, out)) && out->vt != VT_EMPTY;
  }
  s->Release();
  return found;
}

void installIfNeeded() {
  static bool probed = false;
  if (probed) return;
  probed = true;
  IPropertyStore* s = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyStore,
                              reinterpret_cast<void**>(&s))))
    return;
  PROPVARIANT v, back;
  PropVariantInit(&v);
  PropVariantInit(&back);
  v.vt = VT_BOOL;
  v.boolVal = VARIANT_TRUE;
  bool keeps = SUCCEEDED(s->SetValue(PKEY_AppUserModel_IsDestListSeparator, v)) &&
               SUCCEEDED(s->GetValue(PKEY_AppUserModel_IsDestListSeparator, &back)) && back.vt == VT_BOOL;
  PropVariantClear(&back);
  if (!keeps) {
    void** table = *reinterpret_cast<void***>(s);
    DWORD old = 0;
    if (VirtualProtect(table + kGetValue, 3 * sizeof(void*), PAGE_READWRITE, &old)) {
      wineGetValue = reinterpret_cast<GetValueFn>(table[kGetValue]);
      wineSetValue = reinterpret_cast<SetValueFn>(table[kSetValue]);
      wineCommit = reinterpret_cast<CommitFn>(table[kCommit]);
      table[kGetValue] = reinterpret_cast<void*>(getValue);
      table[kSetValue] = reinterpret_cast<void*>(setValue);
      table[kCommit] = reinterpret_cast<void*>(commit);
      VirtualProtect(table + kGetValue, 3 * sizeof(void*), old, &old);
      logLine("link property store: recorder installed (the shell's store keeps no values)");
    }
  }
  s->Release();
}

}  // namespace store
}  // namespace jumplist_double
