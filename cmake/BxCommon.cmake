# Compiler settings shared by every target of the project, on one target:
# bx_options. Each of our libraries and programs links it (PRIVATE), so the
# settings reach exactly our own sources; third-party code built here
# (GoogleTest) keeps its own.

add_library(bx_options INTERFACE)
target_compile_features(bx_options INTERFACE cxx_std_17)
target_compile_options(bx_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra>)

if(WIN32)
  # ANSI ("A") Windows functions throughout; no <windows.h> min/max macros.
  target_compile_definitions(bx_options INTERFACE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
  # Every shipped program is one file: the C++ runtime and zlib are linked
  # statically, and the linker writes no timestamp, so equal sources give
  # equal bytes. Release programs carry no symbols.
  target_link_options(bx_options INTERFACE -static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp
                      $<$<CONFIG:Release>:-s>)
endif()

# bx_windows_gui(target): marks a Windows program as a GUI (not console) one.
function(bx_windows_gui target)
  if(WIN32)
    target_link_options(${target} PRIVATE -mwindows)
  endif()
endfunction()

# bx_restrict_dll_search(target): the Windows program `target` loads only
# the system's DLLs. It starts at BxRestrictedStartup, which limits the DLL
# search to the system folder before the C runtime starts, and links the
# loader of system DLLs by full path (framework/system_dlls.h).
function(bx_restrict_dll_search target)
  if(WIN32)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:bx_restricted_entry>)
    target_link_libraries(${target} PRIVATE bx_system_dlls)
    # On x86 a C symbol carries a leading underscore.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      target_link_options(${target} PRIVATE -Wl,-e,_BxRestrictedStartup)
    else()
      target_link_options(${target} PRIVATE -Wl,-e,BxRestrictedStartup)
    endif()
  endif()
endfunction()
