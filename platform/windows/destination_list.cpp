// The custom destination list (ICustomDestinationList): Wine 8 creates the
// class but answers E_NOTIMPL from every method. The double records each
// call, and each task as it is handed over, read back through the shell
// link's documented interfaces (the links are Wine's own).
#include "jumplist_double.hpp"

namespace jumplist_double {
namespace {

// Reads a task back through the shell link's documented interfaces.
void logTask(const std::string& list, UINT index, IUnknown* item) {
  bool separator = false;
  std::string title = "(none)";
  PROPVARIANT v;
  PropVariantInit(&v);
  // The type is checked before the union is read, because a value of another type would leave
  // boolVal meaningless. A missing or differently typed value counts as no separator.
  if (store::committed(item, PKEY_AppUserModel_IsDestListSeparator, &v) && v.vt == VT_BOOL)
    separator = v.boolVal == VARIANT_TRUE;
  // Frees what the first read copied and resets v to empty, so it can be reused for the title.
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
  // Static because the four buffers take 256 KB together (4 x 32768 characters of 2 bytes), a
  // large share of a thread's stack.
  static wchar_t path[32768], args[32768], desc[32768], icon[32768];
  int iconIndex = 0;
  // The buffers keep the previous task's text, so each is emptied first; a getter that fails
  // without writing then logs as an empty string.
  path[0] = args[0] = desc[0] = icon[0] = L'\0';
  link->GetPath(path, 32768, nullptr, SLGP_RAWPATH);
  link->GetArguments(args, 32768);
  link->GetDescription(desc, 32768);
  link->GetIconLocation(icon, 32768, &iconIndex);
  logLine("%s task %u: title=%s path=%s args=%s description=%s icon=%s,%d", list.c_str(), index, title.c_str(),
          quoted(utf8(path)).c_str(), quoted(utf8(args)).c_str(), quoted(utf8(desc)).c_str(),
          quoted(utf8(icon)).c_str(), iconIndex);
  link->Release();
}

// Follows one list through BeginList, AddUserTasks and CommitList or AbortList. begun_ is true
// between a successful BeginList and its commit or abort, and tasks_ holds one reference to the
// array last handed over, or null. Methods that consult the fault plan do so first and check
// arguments and state only if it lets the call through, so a planned failure leaves this state
// unchanged and hides any later error.
class DestinationList final : public ICustomDestinationList, public Counted {
 public:
  // What the stores recorded belongs to one list's links.
  DestinationList() : Counted("DestinationList") { store::clearAll(); }
  // The recorded values are keyed by the address of a link's store. Clearing them here keeps a
  // later link that happens to get the same address from inheriting old values.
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
    // An empty id is refused like a null one; the log still tells them apart, as "(null)" and "".
    if (SUCCEEDED(hr) && (!id || !*id)) hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) appId_ = id;
    logLine("%s SetAppID %s -> 0x%08lx", name().c_str(), quoted(utf8(id)).c_str(), (unsigned long)hr);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE BeginList(UINT* slots, REFIID riid, void** ppv) override {
    HRESULT hr = planned("BeginList");
    if (SUCCEEDED(hr) && (!slots || !ppv)) hr = E_POINTER;
    // A second BeginList needs a commit or abort in between.
    if (SUCCEEDED(hr) && begun_) hr = E_UNEXPECTED;
    std::string removed = "none";
    if (SUCCEEDED(hr)) {
      std::string made;
      // The new array starts with one reference held here. QueryInterface adds the client's,
      // making two, and Release leaves one. If riid is not supported, Release destroys the array,
      // begun_ stays false and the client may call again.
      IObjectCollection* array = newCollection("RemovedArray", &made);
      hr = array->QueryInterface(riid, ppv);
      array->Release();
      if (SUCCEEDED(hr)) {
        *slots = 10;
        begun_ = true;
        removed = made;
      }
    } else if (ppv) {
      *ppv = nullptr;
    }
    logLine("%s BeginList -> 0x%08lx removed=%s", name().c_str(), (unsigned long)hr, removed.c_str());
    return hr;
  }
  HRESULT STDMETHODCALLTYPE AppendCategory(LPCWSTR category, IObjectArray*) override {
    logLine("%s AppendCategory %s -> 0x%08lx", name().c_str(), quoted(utf8(category)).c_str(),
            (unsigned long)E_NOTIMPL);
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
    // count stays 0 when an earlier check failed, so the line below logs count=0 beside the error.
    if (SUCCEEDED(hr)) hr = array->GetCount(&count);
    logLine("%s AddUserTasks count=%u -> 0x%08lx", name().c_str(), count, (unsigned long)hr);
    if (FAILED(hr)) return hr;
    for (UINT i = 0; i < count; ++i) {
      IUnknown* item = nullptr;
      // An item that cannot be fetched is skipped without a line, and the call still succeeds.
      // Indexes in the log are array positions, so a gap shows where this happened.
      if (SUCCEEDED(array->GetAt(i, IID_IUnknown, reinterpret_cast<void**>(&item)))) {
        logTask(name(), i, item);
        item->Release();
      }
    }
    // Kept until the list is committed or aborted, as the shell does.
    dropTasks();
    // A further call replaces the earlier array instead of adding to it. Holding the array is
    // enough to keep its links alive, since the array owns them.
    tasks_ = array;
    tasks_->AddRef();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE CommitList() override {
    HRESULT hr = planned("CommitList");
    if (SUCCEEDED(hr) && !begun_) hr = E_UNEXPECTED;
    // After a failure the list stays open with its tasks, so the client can commit again or abort.
    if (SUCCEEDED(hr)) {
      begun_ = false;
      dropTasks();
    }
    logLine("%s CommitList -> 0x%08lx", name().c_str(), (unsigned long)hr);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetRemovedDestinations(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    // Works without BeginList and gives a fresh empty array each time, not the one BeginList
    // returned.
    IObjectCollection* array = newCollection("RemovedArray");
    HRESULT hr = array->QueryInterface(riid, ppv);
    array->Release();
    logLine("%s GetRemovedDestinations -> 0x%08lx", name().c_str(), (unsigned long)hr);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE DeleteList(LPCWSTR id) override {
    // Only the plan decides the result; an open list and its tasks are not touched.
    HRESULT hr = planned("DeleteList");
    logLine("%s DeleteList %s -> 0x%08lx", name().c_str(), quoted(utf8(id)).c_str(), (unsigned long)hr);
    return hr;
  }
  HRESULT STDMETHODCALLTYPE AbortList() override {
    // With no list open this reports E_UNEXPECTED, yet the cleanup below still runs and does no
    // harm, as dropTasks accepts null.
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

}  // namespace

ICustomDestinationList* newDestinationList() {
  auto* list = new DestinationList();
  // The caller owns this reference. Construction has already emptied the store records, so links
  // for this list must have their properties set after this call.
  list->AddRef();
  return list;
}

}  // namespace jumplist_double
