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
// Wine 8's shell link has a property store whose SetValue and Commit answer
// S_OK and keep nothing, and whose GetValue answers E_NOTIMPL. When the double
// finds the store so (it probes one link), it completes exactly that piece in
// the process it is loaded into: the three methods of the link's property
// store are routed through a recorder that still calls Wine's own methods and
// keeps what was set, per store, for the length of one destination list. A
// store that keeps its values (Windows) is left alone.
//
// JUMPLIST_DOUBLE_FAIL makes chosen calls fail, to reach failure paths that
// a working shell never takes: a comma-separated list of NAME or NAME#N
// (the N-th call of that name in the process, from 1), each optionally
// followed by =0xHRESULT (default E_FAIL). Names: the interface methods
// (DeleteList, SetAppID, BeginList, AddUserTasks, CommitList, AddObject) and
// CreateDestinationList / CreateObjectCollection for the class factories.
#include <windows.h>
#include <objbase.h>
#include <objectarray.h>
#include <propkey.h>
#include <shobjidl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// CLSIDs of the two stand-in classes (their published values).
const CLSID kDestinationList = {0x77f10cf0, 0x3db5, 0x4966, {0xb5, 0x20, 0xb7, 0xc5, 0x4f, 0xd3, 0x5e, 0xd6}};
const CLSID kObjectCollection = {0x2d3468c1, 0x36a7, 0x43b6, {0xac, 0x24, 0xd3, 0xf0, 0x2f, 0xd9, 0x60, 0x7a}};

LONG g_live = 0;    // objects not yet destroyed (factories excluded)
LONG g_locks = 0;   // IClassFactory::LockServer count
LONG g_serial = 0;  // object numbers, in creation order

std::string utf8(const wchar_t* w) {
  if (!w) return "(null)";
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return "";
  std::string s(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  s.resize(size_t(n - 1));
  return s;
}

// Quotes a text for the log, so that spaces, quotes and line breaks in the
// client's data cannot be mistaken for the log's own structure.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') { out += '\\'; out += char(c); }
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c < 0x20) { char b[8]; snprintf(b, sizeof b, "\\x%02x", c); out += b; }
    else out += char(c);
  }
  return out + "\"";
}

// One line per event. The file is opened and closed per line, so the double
// holds no handle of its own between calls (tests count handles).
void logLine(const char* format, ...) {
  wchar_t path[1024];
  DWORD n = GetEnvironmentVariableW(L"JUMPLIST_DOUBLE_LOG", path, 1024);
  if (n == 0 || n >= 1024) return;
  char line[8192];
  va_list args;
  va_start(args, format);
  int len = vsnprintf(line, sizeof line - 2, format, args);
  va_end(args);
  if (len < 0) return;
  if (len > int(sizeof line) - 3) len = int(sizeof line) - 3;
  line[len++] = '\n';
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line, DWORD(len), &written, nullptr);
  CloseHandle(file);
}

// Failure injection: the planned status for this call of `name`, or S_OK.
HRESULT planned(const char* name) {
  static std::vector<std::pair<std::string, int>> counts;
  int call = 0;
  for (auto& c : counts)
    if (c.first == name) call = ++c.second;
  if (call == 0) {
    counts.emplace_back(name, 1);
    call = 1;
  }
  char plan[1024];
  DWORD n = GetEnvironmentVariableA("JUMPLIST_DOUBLE_FAIL", plan, sizeof plan);
  if (n == 0 || n >= sizeof plan) return S_OK;
  for (char* item = strtok(plan, ","); item; item = strtok(nullptr, ",")) {
    HRESULT hr = E_FAIL;
    if (char* eq = strchr(item, '=')) {
      *eq = '\0';
      hr = HRESULT(strtoul(eq + 1, nullptr, 0));
    }
    int nth = 0;
    if (char* hash = strchr(item, '#')) {
      *hash = '\0';
      nth = atoi(hash + 1);
    }
    if (strcmp(item, name) == 0 && (nth == 0 || nth == call)) return hr;
  }
  return S_OK;
}

// Reference counting shared by the objects; every change is logged with the
// count it leaves.
class Counted {
 public:
  explicit Counted(const char* kind) : kind_(kind), serial_(InterlockedIncrement(&g_serial)) {
    InterlockedIncrement(&g_live);
    logLine("create %s", name().c_str());
  }
  virtual ~Counted() {
    logLine("destroy %s", name().c_str());
    InterlockedDecrement(&g_live);
  }
  std::string name() const { return std::string(kind_) + "#" + std::to_string(serial_); }

 protected:
  ULONG addRef() {
    ULONG n = ULONG(InterlockedIncrement(&refs_));
    logLine("%s AddRef %lu", name().c_str(), n);
    return n;
  }
  ULONG release() {
    ULONG n = ULONG(InterlockedDecrement(&refs_));
    logLine("%s Release %lu", name().c_str(), n);
    if (n == 0) delete this;
    return n;
  }
 private:
  const char* kind_;
  LONG serial_;
  LONG refs_ = 0;
};

// IObjectCollection, also used (empty) as the removed-destinations array.
class Collection final : public IObjectCollection, public Counted {
 public:
  explicit Collection(const char* kind) : Counted(kind) {}
  ~Collection() override { clear(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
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
    return items_[index]->QueryInterface(riid, ppv);
  }
  HRESULT STDMETHODCALLTYPE AddObject(IUnknown* item) override {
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
      if (SUCCEEDED(hr)) items_.push_back(item);
    }
    logLine("%s AddFromArray -> 0x%08lx count=%u", name().c_str(), (unsigned long)hr, unsigned(items_.size()));
    return hr;
  }
  HRESULT STDMETHODCALLTYPE RemoveObjectAt(UINT index) override {
    if (index >= items_.size()) return E_INVALIDARG;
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

// ---- the link property store recorder (see the top of the file) ----------

namespace store {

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

void clearAll() {
  for (auto& r : records) {
    for (auto& e : r.second.pending) PropVariantClear(&e.second);
    for (auto& e : r.second.committed) PropVariantClear(&e.second);
  }
  records.clear();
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

// The value committed on the store of `item`, as the double reads a task.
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

// Probes one shell link: if its store forgets what it was given, routes the
// store's methods through the recorder (once per process).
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

// Reads a task back through the shell link's documented interfaces.
void logTask(const std::string& list, UINT index, IUnknown* item) {
  bool separator = false;
  std::string title = "(none)";
  PROPVARIANT v;
  PropVariantInit(&v);
  if (store::committed(item, PKEY_AppUserModel_IsDestListSeparator, &v) && v.vt == VT_BOOL)
    separator = v.boolVal == VARIANT_TRUE;
  PropVariantClear(&v);
  if (store::committed(item, PKEY_Title, &v) && v.vt == VT_LPWSTR) title = quoted(utf8(v.pwszVal));
  PropVariantClear(&v);
  if (separator) {
    logLine("%s task %u: separator", list.c_str(), index);
    return;
  }
  IShellLinkW* link = nullptr;
  if (FAILED(item->QueryInterface(IID_IShellLinkW, reinterpret_cast<void**>(&link)))) {
    logLine("%s task %u: not a shell link", list.c_str(), index);
    return;
  }
  static wchar_t path[32768], args[32768], desc[32768], icon[32768];
  int iconIndex = 0;
  path[0] = args[0] = desc[0] = icon[0] = L'\0';
  link->GetPath(path, 32768, nullptr, SLGP_RAWPATH);
  link->GetArguments(args, 32768);
  link->GetDescription(desc, 32768);
  link->GetIconLocation(icon, 32768, &iconIndex);
  logLine("%s task %u: title=%s path=%s args=%s description=%s icon=%s,%d", list.c_str(), index,
          title.c_str(), quoted(utf8(path)).c_str(), quoted(utf8(args)).c_str(),
          quoted(utf8(desc)).c_str(), quoted(utf8(icon)).c_str(), iconIndex);
  link->Release();
}

class DestinationList final : public ICustomDestinationList, public Counted {
 public:
  // What the stores recorded belongs to one list's links.
  DestinationList() : Counted("DestinationList") { store::clearAll(); }
  ~DestinationList() override {
    if (begun_) logLine("%s ends uncommitted", name().c_str());
    dropTasks();
    store::clearAll();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ICustomDestinationList) {
      *ppv = static_cast<ICustomDestinationList*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }

  HRESULT STDMETHODCALLTYPE SetAppID(LPCWSTR id) override {
    HRESULT hr = planned("SetAppID");
    if (SUCCEEDED(hr) && (!id || !*id)) hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) appId_ = id;
    logLine("%s SetAppID %s -> 0x%08lx", name().c_str(), quoted(utf8(id)).c_str(), (unsigned long)hr);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE BeginList(UINT* slots, REFIID riid, void** ppv) override {
    HRESULT hr = planned("BeginList");
    if (SUCCEEDED(hr) && (!slots || !ppv)) hr = E_POINTER;
    if (SUCCEEDED(hr) && begun_) hr = E_UNEXPECTED;
    std::string removed = "none";
    if (SUCCEEDED(hr)) {
      auto* array = new Collection("RemovedArray");
      static_cast<IObjectCollection*>(array)->AddRef();
      hr = array->QueryInterface(riid, ppv);
      array->Release();
      if (SUCCEEDED(hr)) {
        *slots = 10;
        begun_ = true;
        removed = array->name();
      }
    } else if (ppv) {
      *ppv = nullptr;
    }
    logLine("%s BeginList -> 0x%08lx removed=%s", name().c_str(), (unsigned long)hr, removed.c_str());
    return hr;
  }
  HRESULT STDMETHODCALLTYPE AppendCategory(LPCWSTR category, IObjectArray*) override {
    logLine("%s AppendCategory %s -> 0x%08lx", name().c_str(), quoted(utf8(category)).c_str(), (unsigned long)E_NOTIMPL);
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AppendKnownCategory(KNOWNDESTCATEGORY category) override {
    logLine("%s AppendKnownCategory %d -> 0x%08lx", name().c_str(), int(category), (unsigned long)E_NOTIMPL);
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddUserTasks(IObjectArray* array) override {
    HRESULT hr = planned("AddUserTasks");
    if (SUCCEEDED(hr) && !array) hr = E_POINTER;
    if (SUCCEEDED(hr) && !begun_) hr = E_UNEXPECTED;
    UINT count = 0;
    if (SUCCEEDED(hr)) hr = array->GetCount(&count);
    logLine("%s AddUserTasks count=%u -> 0x%08lx", name().c_str(), count, (unsigned long)hr);
    if (FAILED(hr)) return hr;
    for (UINT i = 0; i < count; ++i) {
      IUnknown* item = nullptr;
      if (SUCCEEDED(array->GetAt(i, IID_IUnknown, reinterpret_cast<void**>(&item)))) {
        logTask(name(), i, item);
        item->Release();
      }
    }
    // Kept until the list is committed or aborted, as the shell does.
    dropTasks();
    tasks_ = array;
    tasks_->AddRef();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE CommitList() override {
    HRESULT hr = planned("CommitList");
    if (SUCCEEDED(hr) && !begun_) hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
      begun_ = false;
      dropTasks();
    }
    logLine("%s CommitList -> 0x%08lx", name().c_str(), (unsigned long)hr);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetRemovedDestinations(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    auto* array = new Collection("RemovedArray");
    static_cast<IObjectCollection*>(array)->AddRef();
    HRESULT hr = array->QueryInterface(riid, ppv);
    array->Release();
    logLine("%s GetRemovedDestinations -> 0x%08lx", name().c_str(), (unsigned long)hr);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE DeleteList(LPCWSTR id) override {
    HRESULT hr = planned("DeleteList");
    logLine("%s DeleteList %s -> 0x%08lx", name().c_str(), quoted(utf8(id)).c_str(), (unsigned long)hr);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE AbortList() override {
    HRESULT hr = begun_ ? S_OK : E_UNEXPECTED;
    begun_ = false;
    dropTasks();
    logLine("%s AbortList -> 0x%08lx", name().c_str(), (unsigned long)hr);
    return hr;
  }

 private:
  void dropTasks() {
    if (tasks_) tasks_->Release();
    tasks_ = nullptr;
  }
  std::wstring appId_;
  bool begun_ = false;
  IObjectArray* tasks_ = nullptr;
};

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
      auto* list = new DestinationList();
      list->AddRef();
      hr = list->QueryInterface(riid, ppv);
      list->Release();
    } else {
      auto* collection = new Collection("ObjectCollection");
      collection->AddRef();
      hr = collection->QueryInterface(riid, ppv);
      collection->Release();
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    if (lock) InterlockedIncrement(&g_locks);
    else InterlockedDecrement(&g_locks);
    return S_OK;
  }

 private:
  bool destinationList_;
};

Factory g_destinationListFactory(true);
Factory g_collectionFactory(false);

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid == kDestinationList) return g_destinationListFactory.QueryInterface(riid, ppv);
  if (clsid == kObjectCollection) return g_collectionFactory.QueryInterface(riid, ppv);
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
