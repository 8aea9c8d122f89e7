# Compile only: every link step of the Microsoft-mode build marks its target
# done instead of linking (no Windows libraries here); the objects are the result.
foreach(_lang C CXX)
  foreach(_kind SHARED_LIBRARY SHARED_MODULE)
    set(CMAKE_${_lang}_CREATE_${_kind} "<CMAKE_COMMAND> -E touch <TARGET>")
  endforeach()
  set(CMAKE_${_lang}_LINK_EXECUTABLE "<CMAKE_COMMAND> -E touch <TARGET>")
endforeach()
