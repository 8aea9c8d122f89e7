// What the parts of jumplist_double.dll share (see server.cpp for what the
// double is and how a test drives it).
#pragma once

#include <windows.h>
#include <objbase.h>
#include <objectarray.h>
#include <propkey.h>
#include <shobjidl.h>

#include <string>
#include <vector>

namespace jumplist_double {

extern LONG g_live;    // objects not yet destroyed (factories excluded)
extern LONG g_serial;  // object numbers, in creation order

// The log (log.cpp).
std::string utf8(const wchar_t* w);
std::string quoted(const std::string& s);
void logLine(const char* format, ...);

// The fault plan (fault_plan.cpp): the planned status for this call of
// `name`, or S_OK.
HRESULT planned(const char* name);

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

// IObjectCollection, also used (empty) as the removed-destinations array
// (collection.cpp).
IObjectCollection* newCollection(const char* kind, std::string* name = nullptr);

// The link property store recorder (property_store.cpp).
namespace store {
void clearAll();
// The value committed on the store of `item`, as the double reads a task.
bool committed(IUnknown* item, const PROPERTYKEY& key, PROPVARIANT* out);
// Probes one shell link: if its store forgets what it was given, routes the
// store's methods through the recorder (once per process).
void installIfNeeded();
}  // namespace store

// The destination list (destination_list.cpp).
ICustomDestinationList* newDestinationList();

}  // namespace jumplist_double
