# Toolchain: the macOS presets configured off macOS, for reading their
# compile commands (languages, flags, architecture) only. clang targets
# Darwin, but there is no SDK here: nothing is built and nothing links, so
# the compiler checks build a library instead of a program.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_VERSION 20.0)
# The checks' own projects (try_compile) are configured in this process
# without the preset's cache: they take its target from the environment.
if(CMAKE_OSX_ARCHITECTURES)
  set(ENV{DARWIN_CROSS_TARGET} "${CMAKE_OSX_ARCHITECTURES};${CMAKE_OSX_DEPLOYMENT_TARGET}")
elseif(DEFINED ENV{DARWIN_CROSS_TARGET})
  set(_target "$ENV{DARWIN_CROSS_TARGET}")
  list(GET _target 0 CMAKE_OSX_ARCHITECTURES)
  list(GET _target 1 CMAKE_OSX_DEPLOYMENT_TARGET)
else()
  message(FATAL_ERROR "darwin-cross: set CMAKE_OSX_ARCHITECTURES (a macos-* preset does)")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_OSX_ARCHITECTURES})
foreach(_lang C CXX OBJC OBJCXX)
  set(CMAKE_${_lang}_COMPILER_TARGET ${CMAKE_OSX_ARCHITECTURES}-apple-macos${CMAKE_OSX_DEPLOYMENT_TARGET})
endforeach()
find_program(DARWIN_CROSS_CLANG clang REQUIRED)
find_program(DARWIN_CROSS_CLANGXX clang++ REQUIRED)
set(CMAKE_C_COMPILER ${DARWIN_CROSS_CLANG})
set(CMAKE_CXX_COMPILER ${DARWIN_CROSS_CLANGXX})
set(CMAKE_OBJC_COMPILER ${DARWIN_CROSS_CLANG})
set(CMAKE_OBJCXX_COMPILER ${DARWIN_CROSS_CLANGXX})
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# LLVM's binary tools read and write Mach-O; CMake asks for them by name.
set(CMAKE_AR llvm-ar CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib CACHE FILEPATH "")
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool llvm-install-name-tool-14
  PATHS /usr/lib/llvm-14/bin REQUIRED)
set(CMAKE_OSX_SYSROOT "" CACHE PATH "No SDK off macOS")
