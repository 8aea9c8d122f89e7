// Registry functions: queries, changes, hives.
#pragma once

#include "handler.hpp"

OSTREL_HANDLER(IsRegistryKeyExists) OSTREL_HANDLER(GetRegistryKeyValues) OSTREL_HANDLER(GetSubkeys)
OSTREL_HANDLER(CreateRegistryKey) OSTREL_HANDLER(SetRegistryKeyValue) OSTREL_HANDLER(DeleteRegistryKey)
OSTREL_HANDLER(DeleteRegistryKeyTree) OSTREL_HANDLER(LoadHive) OSTREL_HANDLER(UnloadHive)
OSTREL_HANDLER(SaveRegistryKey)
