# Per-level compile flags of the vector library (see vector/README.md).
#
# lv_vector_levels(<target>) compiles every source of <target> whose name ends in
# _Generic, _SSE, _SSE2, _SSE3 or _SSSE3 with exactly that level's instruction
# set, and every other source (dispatch tables, core) like the generic level.
# The -mno-* flags switch off anything a global flag such as -march=native could
# have switched on, so a level's object never holds a later level's instructions.
# x86-64 always has SSE2 (the ABI passes floating-point values in SSE registers),
# so the generic and SSE levels may contain SSE2 code but nothing newer.

if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  message(FATAL_ERROR "The vector library is written for x86-64 processors.")
endif()

set(LV_VECTOR_COMMON_FLAGS
    -ffp-contract=off -fno-fast-math
    # Plain C-style functions that throw nothing: no unwinding tables needed.
    -fno-exceptions
    # Short kernel loops whose body straddles a 64-byte boundary ran up to a
    # third slower (measured on an AMD Zen 4); start every loop on a boundary.
    -falign-loops=64)
# Keep our own kernels: no turning loops into calls of memcpy/memset. Clang has
# no switch for the loop-idiom pass itself; it forms only calls that the target
# library is said to have, so naming the three functions unavailable keeps the
# loops as written.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND LV_VECTOR_COMMON_FLAGS -fno-builtin-memset -fno-builtin-memcpy -fno-builtin-memmove)
else()
  list(APPEND LV_VECTOR_COMMON_FLAGS -fno-tree-loop-distribute-patterns)
endif()

set(LV_VECTOR_FLAGS_Generic -mno-sse3)
set(LV_VECTOR_FLAGS_SSE     -msse -mno-sse3)
set(LV_VECTOR_FLAGS_SSE2    -msse2 -mno-sse3)
set(LV_VECTOR_FLAGS_SSE3    -msse3 -mno-ssse3 -mno-sse4a)
set(LV_VECTOR_FLAGS_SSSE3   -mssse3 -mno-sse4.1 -mno-sse4a)

function(lv_vector_levels target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  foreach(src IN LISTS srcs)
    get_filename_component(name ${src} NAME_WE)
    set(level Generic)
    foreach(candidate SSSE3 SSE3 SSE2 SSE)
      if(name MATCHES "_${candidate}$")
        set(level ${candidate})
        break()
      endif()
    endforeach()
    set_source_files_properties(${src} PROPERTIES
        COMPILE_OPTIONS "${LV_VECTOR_FLAGS_${level}};${LV_VECTOR_COMMON_FLAGS}")
  endforeach()
endfunction()
