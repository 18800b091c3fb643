# Compiler settings shared by every target of the tree.
#   LEDVORA_WERROR=ON                  warnings fail the build (the CI turns it on)
#   LEDVORA_SANITIZE=address;undefined build with these sanitizers; undefined behaviour stops the program

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

option(LEDVORA_WERROR "Treat compiler warnings as errors" OFF)
set(LEDVORA_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address;undefined")

add_compile_options(-Wall -Wextra -Wshadow)
if(LEDVORA_WERROR)
  add_compile_options(-Werror)
endif()

if(LEDVORA_SANITIZE)
  foreach(s IN LISTS LEDVORA_SANITIZE)
    if(NOT s MATCHES "^(address|undefined)$")
      message(FATAL_ERROR "LEDVORA_SANITIZE: unknown sanitizer '${s}' (address, undefined)")
    endif()
  endforeach()
  list(JOIN LEDVORA_SANITIZE "," sanitizers)
  add_compile_options(-fsanitize=${sanitizers} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${sanitizers})
  if("undefined" IN_LIST LEDVORA_SANITIZE)
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()

# What the tests run with in a sanitizer build (tests/CMakeLists.txt adds it to every test).
set(LEDVORA_SANITIZER_ENVIRONMENT "")
if(LEDVORA_SANITIZE)
  list(APPEND LEDVORA_SANITIZER_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1"
    "LSAN_OPTIONS=print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()
