# Standard, warnings and Qt strictness shared by every target.
add_library(qel_options INTERFACE)
target_compile_features(qel_options INTERFACE cxx_std_20)
target_compile_options(qel_options INTERFACE
  -Wall -Wextra -Wnon-virtual-dtor -Woverloaded-virtual)
target_compile_definitions(qel_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_USE_QSTRINGBUILDER QT_DISABLE_DEPRECATED_BEFORE=0x060400
  QEL_APP_VERSION="${PROJECT_VERSION}")
if(QEL_SANITIZE)
  target_compile_options(qel_options INTERFACE -fsanitize=${QEL_SANITIZE} -fno-omit-frame-pointer)
  target_link_options(qel_options INTERFACE -fsanitize=${QEL_SANITIZE})
endif()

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
  set(env "QT_QPA_PLATFORM=offscreen")
  gtest_discover_tests(${name} TEST_FILTER "Emu*" DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS emulator ENVIRONMENT "${env}" TIMEOUT 300)
  gtest_discover_tests(${name} TEST_FILTER "Gui*" DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS gui ENVIRONMENT "${env}" TIMEOUT 300)
  gtest_discover_tests(${name} TEST_FILTER "-Emu*:Gui*" DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS unit ENVIRONMENT "${env}" TIMEOUT 300)
  # Suites named Locale* run again under a German and a Turkish locale (the test main sets the
  # platform itself, so LC_ALL is the whole environment here).
  foreach(locale de_DE tr_TR)
    gtest_discover_tests(${name} TEST_FILTER "Locale*:*/Locale*" TEST_PREFIX "${locale}."
      DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit ENVIRONMENT "LC_ALL=${locale}.UTF-8" TIMEOUT 300)
  endforeach()
endfunction()
