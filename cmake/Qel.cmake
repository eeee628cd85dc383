# Shared build helpers: compile flags, one static library per module, tests and fuzz targets.

add_library(qel_flags INTERFACE)
target_compile_options(qel_flags INTERFACE -Wall -Wextra -Wpedantic)
target_include_directories(qel_flags INTERFACE ${PROJECT_SOURCE_DIR})
if(QEL_WERROR)
  target_compile_options(qel_flags INTERFACE -Werror)
endif()
if(QEL_SANITIZE)
  target_compile_options(qel_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
  target_link_options(qel_flags INTERFACE -fsanitize=address,undefined)
endif()

# Fuzz builds instrument every library for coverage feedback, not only the fuzz programs.
if(QEL_FUZZ)
  target_compile_options(qel_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

find_package(PkgConfig REQUIRED)

# A program whose target sets QEL_STATIC_LIBS (the CGI programs, started once per request) links
# the libraries of pkg-config modules from Debian's static archives where there are any, so that
# each start maps and relocates a few shared objects instead of a dozen. The C library stays
# shared.
set(QEL_STATIC_LIBS "$<BOOL:$<TARGET_PROPERTY:QEL_STATIC_LIBS>>")
set(QEL_SHARED_SYSTEM_LIBS c m dl pthread rt)

# qel_cgi_program(<target>): a program the web server starts for every request. Its libraries
# come from static archives (above), and outside sanitizer builds so does the C++ run time and
# the program is linked at a fixed address, so that a start relocates no pointer of its own.
# The unwinder stays shared (libgcc_s): an exception leaving a function of the C library with
# cleanups (pthread_once, which runs std::call_once's initialiser) is carried on by the C
# library through that shared unwinder, which can't carry on one raised by a static copy; the
# process would end with SIGABRT.
function(qel_cgi_program target)
  set_target_properties(${target} PROPERTIES QEL_STATIC_LIBS ON)
  if(NOT QEL_SANITIZE AND NOT QEL_FUZZ)
    target_link_options(${target} PRIVATE -no-pie -static-libstdc++)
  endif()
endfunction()

# qel_static_link_list(<out> <library names>): each name as its static archive, when there is one.
function(qel_static_link_list out)
  set(list "")
  foreach(lib IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "QEL_ARCHIVE_${lib}" var)
    if(NOT lib IN_LIST QEL_SHARED_SYSTEM_LIBS)
      find_library(${var} NAMES lib${lib}.a)
    endif()
    if(${var})
      list(APPEND list ${${var}})
    else()
      list(APPEND list ${lib})
    endif()
  endforeach()
  set(${out} ${list} PARENT_SCOPE)
endfunction()

# qel_library(<name> SOURCES ... [DEPS ...] [PKG ...])
#   A static library of one module. DEPS are other targets; PKG are pkg-config modules.
function(qel_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PKG" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC qel_flags ${A_DEPS})
  foreach(pkg IN LISTS A_PKG)
    string(MAKE_C_IDENTIFIER "PKG_${pkg}" var)
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${pkg})
    qel_static_link_list(static ${${var}_STATIC_LIBRARIES})
    target_include_directories(${name} SYSTEM PUBLIC ${${var}_INCLUDE_DIRS})
    target_link_libraries(${name} PUBLIC
      "$<$<NOT:${QEL_STATIC_LIBS}>:PkgConfig::${var}>" "$<${QEL_STATIC_LIBS}:${static}>")
  endforeach()
endfunction()

# qel_test(<name> SOURCES ... [DEPS ...] [LABELS ...])
#   A GoogleTest program registered test by test with CTest.
function(qel_test name)
  if(NOT QEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE qel_flags ${A_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    QEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  # Listing a sanitizer build's tests can take more than the default 5 s on a busy machine.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} PROPERTIES ${props})
endfunction()

# qel_fuzz(<name> SOURCE <file> CORPUS <dir> [DEPS ...])
#   A fuzz target defining LLVMFuzzerTestOneInput. Always built as a test that replays every
#   file of its seed corpus; with QEL_FUZZ (clang) also as a real libFuzzer program.
function(qel_fuzz name)
  cmake_parse_arguments(A "" "SOURCE;CORPUS" "DEPS" ${ARGN})
  if(QEL_TESTS)
    add_executable(${name}_replay ${A_SOURCE} ${PROJECT_SOURCE_DIR}/cmake/fuzz_replay.cpp)
    target_link_libraries(${name}_replay PRIVATE qel_flags ${A_DEPS})
    add_test(NAME ${name}_corpus COMMAND ${name}_replay ${A_CORPUS})
    set_tests_properties(${name}_corpus PROPERTIES LABELS fuzz)
  endif()
  if(QEL_FUZZ)
    add_executable(${name} ${A_SOURCE})
    target_link_libraries(${name} PRIVATE qel_flags ${A_DEPS})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  endif()
endfunction()
