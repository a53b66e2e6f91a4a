# The Windows builds, driven by the native build (BX_WINDOWS_BUILDS=ON, what
# `make` configures). Each Windows tree is an external project of this one,
# configured with its preset (build/win32, build/win64) and built in two
# steps:
#
#   bx_<tree>-build  its installer stub only (stub/BxSetup.exe)
#   bx_<tree>        the rest: the installer (stub + payload, appended by
#                    the native sfxpack), sfxpack.exe, the payload, the tests
#
# The dependencies between the trees are those of their files:
#   native sfxpack        carries both stubs          after bx_win32-build, bx_win64-build
#   bx_win64 (the rest)   sfxpack.exe carries the x86 stub, the installer is
#                         appended by the native sfxpack   after bx_win32-build, sfxpack
#   bx_win32 (the rest)   likewise with the x64 stub  after bx_win64-build, sfxpack
# Every step runs the tree's own build, which does nothing when its files
# are up to date. `cmake --install` of this tree installs the Windows trees
# too, into x64/ and x86/ below its prefix.
include(ExternalProject)

if(NOT BX_BUILD_TOOLS)
  message(FATAL_ERROR "BX_WINDOWS_BUILDS needs BX_BUILD_TOOLS: the native sfxpack appends the installers' payload")
endif()

set(bx_win32_arch x86)
set(bx_win32_other win64)
set(bx_win64_arch x64)
set(bx_win64_other win32)

# The trees sit where their presets put them, so that `ctest --preset win64`
# finds them.
foreach(tree win32 win64)
  set(bx_${tree}_dir ${PROJECT_SOURCE_DIR}/build/${tree})
  string(TOUPPER ${bx_${tree}_arch} ARCH)
  # Read by tools/CMakeLists.txt: the stubs this build's sfxpack carries.
  set(BX_STUB_${ARCH} ${bx_${tree}_dir}/stub/BxSetup.exe)
endforeach()
set(BX_STUB_TARGETS bx_win32-build bx_win64-build)
# The native sfxpack (tools/), named by its path: $<TARGET_FILE:sfxpack>
# would make the configure of a Windows tree wait for sfxpack, which waits
# for the Windows trees' stubs. The steps that use it wait for it below.
set(bx_host_sfxpack ${CMAKE_BINARY_DIR}/tools/sfxpack)

# A sub-build shares this build's parallel jobs when both are makefiles.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(bx_build_stub $(MAKE) bxsetup_stub)
  set(bx_build_rest $(MAKE))
else()
  set(bx_build_stub ${CMAKE_COMMAND} --build . --target bxsetup_stub)
  set(bx_build_rest ${CMAKE_COMMAND} --build .)
endif()

foreach(tree win32 win64)
  set(other ${bx_${tree}_other})
  string(TOUPPER ${bx_${other}_arch} OTHER_ARCH)
  ExternalProject_Add(bx_${tree}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${bx_${tree}_dir}
    PREFIX ${CMAKE_BINARY_DIR}/windows/${tree}
    # The record of the steps done lives in the tree itself: a tree removed
    # is configured and built again.
    STAMP_DIR ${bx_${tree}_dir}/superbuild-stamp
    DOWNLOAD_COMMAND ""
    UPDATE_COMMAND ""
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -S <SOURCE_DIR> --preset ${tree}
                      -DBX_HOST_SFXPACK=${bx_host_sfxpack}
                      -DBX_STUB_${OTHER_ARCH}=${BX_STUB_${OTHER_ARCH}}
    BUILD_COMMAND ${bx_build_stub}
    BUILD_ALWAYS TRUE
    BUILD_BYPRODUCTS ${bx_${tree}_dir}/stub/BxSetup.exe
    INSTALL_COMMAND ""
    STEP_TARGETS build)
  ExternalProject_Add_Step(bx_${tree} rest
    COMMENT "Building the rest of the ${tree} tree"
    COMMAND ${bx_build_rest}
    WORKING_DIRECTORY <BINARY_DIR>
    DEPENDEES build
    DEPENDERS install
    ALWAYS TRUE)
  ExternalProject_Add_StepDependencies(bx_${tree} rest sfxpack bx_${other}-build)
  install(CODE "execute_process(COMMAND \${CMAKE_COMMAND} --install ${bx_${tree}_dir}
                                        --prefix \${CMAKE_INSTALL_PREFIX}/${bx_${tree}_arch}
                                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)"
          COMPONENT dist)
endforeach()
