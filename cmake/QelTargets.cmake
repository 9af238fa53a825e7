# Standard, warnings and Qt strictness shared by every target.
add_library(qel_options INTERFACE)
target_compile_features(qel_options INTERFACE cxx_std_20)
target_compile_options(qel_options INTERFACE
  -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual)
# The test command builds with warnings as errors; sanitizer and Debug builds may opt in.
option(QEL_WERROR "Treat compiler warnings as errors" OFF)
if(QEL_WERROR)
  target_compile_options(qel_options INTERFACE -Werror)
endif()
target_compile_definitions(qel_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_USE_QSTRINGBUILDER QT_DISABLE_DEPRECATED_BEFORE=0x060400
  QEL_APP_VERSION="${PROJECT_VERSION}")
# lld (else gold) links the large test executables three times cheaper than the default ld.bfd.
find_program(QEL_LLD ld.lld)
if(QEL_LLD)
  target_link_options(qel_options INTERFACE -fuse-ld=lld)
else()
  target_link_options(qel_options INTERFACE -fuse-ld=gold)
endif()
# QEL_SANITIZE: thread, address, undefined or a comma-separated mix ("address,undefined").
if(QEL_SANITIZE)
  string(REPLACE "," ";" qel_sanitizers "${QEL_SANITIZE}")
  foreach(sanitizer IN LISTS qel_sanitizers)
    if(NOT sanitizer MATCHES "^(thread|address|undefined)$")
      message(FATAL_ERROR "QEL_SANITIZE: unknown sanitizer \"${sanitizer}\" (thread, address, undefined)")
    endif()
  endforeach()
  if("thread" IN_LIST qel_sanitizers AND "address" IN_LIST qel_sanitizers)
    message(FATAL_ERROR "QEL_SANITIZE: thread and address cannot be combined")
  endif()
  # A target with QEL_NO_SANITIZE set (the picture generators the build itself runs) is built
  # plainly: their Qt-only work is not ours to check, and a report there would stop the build.
  set(qel_sanitized "$<NOT:$<BOOL:$<TARGET_PROPERTY:QEL_NO_SANITIZE>>>")
  set(qel_sanitize_flags)
  foreach(sanitizer IN LISTS qel_sanitizers)
    list(APPEND qel_sanitize_flags -fsanitize=${sanitizer})
  endforeach()
  target_compile_options(qel_options INTERFACE
    "$<${qel_sanitized}:${qel_sanitize_flags};-fno-omit-frame-pointer>")
  if("undefined" IN_LIST qel_sanitizers)
    # Undefined behaviour ends the test that meets it, so no report passes unseen.
    target_compile_options(qel_options INTERFACE "$<${qel_sanitized}:-fno-sanitize-recover=undefined>")
  endif()
  target_link_options(qel_options INTERFACE "$<${qel_sanitized}:${qel_sanitize_flags}>")
  # The programs keep their whole teardown, which the leak report runs after.
  target_compile_definitions(qel_options INTERFACE "$<${qel_sanitized}:QEL_SANITIZED>")
endif()

# Precompiled headers: the heavy library headers a target sees (Qt, nlohmann/json, GoogleTest)
# are parsed once per target instead of once per unit. Called at the end of the target's folder,
# when its link libraries are known. Off by default: GCC's precompiled header of these is about
# 250 MB, and loading it costs each unit about as much as parsing the headers it saves.
function(qel_linked_closure target out)
  set(seen ${${out}})
  foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(libs ${target} ${prop})
    if(NOT libs)
      continue()
    endif()
    foreach(lib IN LISTS libs)
      if(TARGET ${lib} AND NOT lib IN_LIST seen)
        list(APPEND seen ${lib})
        get_target_property(imported ${lib} IMPORTED)
        if(NOT imported)
          qel_linked_closure(${lib} seen)
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(qel_precompile target)
  set(linked)
  qel_linked_closure(${target} linked)
  set(headers <algorithm> <atomic> <functional> <map> <memory> <mutex> <vector>
    <QByteArray> <QDateTime> <QHash> <QList> <QMap> <QMutex> <QObject> <QString> <QStringList>
    <QVariant>)
  if(Qt6::Sql IN_LIST linked)
    list(APPEND headers <QSqlDatabase> <QSqlQuery>)
  endif()
  if(nlohmann_json::nlohmann_json IN_LIST linked)
    list(APPEND headers <nlohmann/json.hpp>)
  endif()
  if(Qt6::Gui IN_LIST linked)
    list(APPEND headers <QColor> <QImage> <QPainter>)
  endif()
  if(Qt6::Widgets IN_LIST linked)
    list(APPEND headers <QApplication> <QLabel> <QStyle> <QWidget>)
  endif()
  if(GTest::gtest IN_LIST linked)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

option(QEL_PRECOMPILE_HEADERS "Precompile the heavy headers per library and test target" OFF)
macro(qel_precompile_later target)
  if(QEL_PRECOMPILE_HEADERS)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL qel_precompile ${target})")
  endif()
endmacro()

# Unity build: a library or test target compiles its units in batches of eight per compiler
# run, which parses the heavy headers and instantiates their templates once per batch instead of
# once per unit (about a third of the CPU time). Each unit still builds on its own when it is off.
option(QEL_UNITY_BUILD "Compile the units of each library and test target in batches" ON)
function(qel_unity target)
  if(QEL_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
    # In a batch every unit but the first counts as a header, so a test fixture in a unit's
    # anonymous namespace would warn as a header type with internal linkage.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# A static library made of every unit in the calling folder (units are added by dropping
# their .h/.cpp pair into the folder). EXCLUDE lists unit names that belong to another target.
# RECURSE takes the units of every sub-folder too, each sub-folder on the include path.
function(qel_folder_library name)
  cmake_parse_arguments(ARG "RECURSE" "" "EXCLUDE;UNITS" ${ARGN})
  if(ARG_UNITS)
    set(sources)
    foreach(unit IN LISTS ARG_UNITS)
      foreach(ext h cpp)
        if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${unit}.${ext}")
          list(APPEND sources "${CMAKE_CURRENT_SOURCE_DIR}/${unit}.${ext}")
        endif()
      endforeach()
    endforeach()
  elseif(ARG_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  else()
    file(GLOB sources CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  endif()
  if(NOT ARG_UNITS)
    foreach(unit IN LISTS ARG_EXCLUDE)
      list(REMOVE_ITEM sources
        "${CMAKE_CURRENT_SOURCE_DIR}/${unit}.h" "${CMAKE_CURRENT_SOURCE_DIR}/${unit}.cpp")
    endforeach()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_RECURSE)
    set(dirs)
    foreach(file IN LISTS sources)
      get_filename_component(dir "${file}" DIRECTORY)
      list(APPEND dirs "${dir}")
    endforeach()
    list(REMOVE_DUPLICATES dirs)
    target_include_directories(${name} PUBLIC ${dirs})
  endif()
  target_link_libraries(${name} PUBLIC qel_options)
  qel_precompile_later(${name})
  qel_unity(${name})
endfunction()

# Test code compiles without optimisation: its long test bodies took most of the build's time at
# -O2, and the code under test keeps its optimised build in the libraries.
function(qel_test_code target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# One GoogleTest executable for the tests of one library. Suites named Emu* need the store
# emulator, Gui* are widget tests; every other suite is a unit test.
function(qel_test_executable name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} qel_testsupport)
  qel_precompile_later(${name})
  qel_unity(${name})
  qel_test_code(${name})
  set(env "QT_QPA_PLATFORM=offscreen")
  # Cases are named, so CTest takes the name alone, without the parameter's value dump.
  set(discover DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  # A parameterised suite is named "Prefix/Suite": its kind is read after the prefix.
  gtest_discover_tests(${name} TEST_FILTER "Emu*:*/Emu*.*" ${discover}
    PROPERTIES LABELS emulator ENVIRONMENT "${env}" TIMEOUT 300)
  gtest_discover_tests(${name} TEST_FILTER "Gui*:*/Gui*.*" ${discover}
    PROPERTIES LABELS gui ENVIRONMENT "${env}" TIMEOUT 300)
  gtest_discover_tests(${name} TEST_FILTER "-Emu*:*/Emu*.*:Gui*:*/Gui*.*" ${discover}
    PROPERTIES LABELS unit ENVIRONMENT "${env}" TIMEOUT 300)
  # Suites named Locale* run again under a German and a Turkish locale (the test main sets the
  # platform itself, so LC_ALL is the whole environment here).
  foreach(locale de_DE tr_TR)
    gtest_discover_tests(${name} TEST_FILTER "Locale*:*/Locale*" TEST_PREFIX "${locale}."
      ${discover} PROPERTIES LABELS unit ENVIRONMENT "LC_ALL=${locale}.UTF-8" TIMEOUT 300)
  endforeach()
endfunction()
