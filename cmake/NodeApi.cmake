# Node-API declarations come from the npm packages in node_modules, never from
# a download: node-api-headers (C API) and node-addon-api (C++ wrapper).
set(NODE_MODULES_DIR "${CMAKE_SOURCE_DIR}/node_modules" CACHE PATH "Where npm ci put the packages")
set(NODE_API_HEADERS_DIR "${NODE_MODULES_DIR}/node-api-headers/include")
set(NODE_ADDON_API_DIR "${NODE_MODULES_DIR}/node-addon-api")
foreach(header "${NODE_API_HEADERS_DIR}/node_api.h" "${NODE_ADDON_API_DIR}/napi.h")
  if(NOT EXISTS "${header}")
    message(FATAL_ERROR "${header} is missing: run `npm ci` first")
  endif()
endforeach()

add_library(node_api INTERFACE)
target_include_directories(node_api SYSTEM INTERFACE "${NODE_API_HEADERS_DIR}" "${NODE_ADDON_API_DIR}")
# Exceptions on: readers and builders throw Napi::Error to the frame. A
# stopping environment (a worker terminated while it loads an addon or runs an
# export, the process exiting) runs no JavaScript: node-addon-api then builds
# its errors without the calls that would need it, where it would otherwise
# end the process (FATAL ERROR in Error::Error, or an error thrown again out
# of the callback), and lets the frame see the stop (napi_utils::detail::stopping).
target_compile_definitions(node_api INTERFACE NAPI_VERSION=8 NODE_ADDON_API_CPP_EXCEPTIONS
  NODE_API_SWALLOW_UNTHROWABLE_EXCEPTIONS)
if(MSVC)
  # MSVC (checked by the Windows job only): Node-API declared dllimport, as
  # for any addon, so the linker binds it through node.exe's import library
  # instead of exporting it again; __cplusplus told truthfully; sources and
  # literals in UTF-8, as gcc reads them.
  target_compile_definitions(node_api INTERFACE BUILDING_NODE_EXTENSION)
  target_compile_options(node_api INTERFACE $<$<COMPILE_LANGUAGE:CXX>:/Zc:__cplusplus> /utf-8)
endif()
