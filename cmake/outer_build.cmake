# What the page's build and the Windows build share, as builds of the same
# sources outside the native one: C++20, a Release build unless told, the
# native build whose tools' outputs they take (banks, glyph tables, icons)
# as `native`, the project's root as `root`, and the version the native
# build has, from the project's own CMakeLists.txt, as ORANGER_VERSION
# (recordings name it).
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

set(ORANGER_NATIVE_BUILD "" CACHE PATH "A native build of the project with its banks, glyph tables and icons built")
if(NOT IS_DIRECTORY "${ORANGER_NATIVE_BUILD}")
  message(FATAL_ERROR "ORANGER_NATIVE_BUILD must name a native build folder")
endif()
get_filename_component(native "${ORANGER_NATIVE_BUILD}" ABSOLUTE BASE_DIR "${CMAKE_BINARY_DIR}")
get_filename_component(root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

file(STRINGS ${root}/CMakeLists.txt version_line REGEX "^project\\(OrbitRanger VERSION ")
string(REGEX REPLACE ".* VERSION ([0-9.]+).*" "\\1" ORANGER_VERSION "${version_line}")
