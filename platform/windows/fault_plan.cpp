// The fault plan: JUMPLIST_DOUBLE_FAIL makes chosen calls fail, to reach
// failure paths that a working shell never takes: a comma-separated list of
// NAME or NAME#N (the N-th call of that name in the process, from 1), each
// optionally followed by =0xHRESULT (default E_FAIL). Names: the interface
// methods (DeleteList, SetAppID, BeginList, AddUserTasks, CommitList,
// AddObject) and CreateDestinationList / CreateObjectCollection for the
// class factories.
#include "jumplist_double.hpp"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace jumplist_double {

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

}  // namespace jumplist_double
