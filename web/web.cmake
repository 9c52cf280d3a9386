# The web page's game and the headless driver for node, built by
# scripts/web-build.sh with emscripten: the libraries are archives in
# WEB_PREFIX, linked by path (-lSDL would link emscripten's own SDL
# emulation), the data folder preloaded into the page's file system.
set(WEB_LIB ${WEB_PREFIX}/lib)
set_target_properties(PkgConfig::SDL PROPERTIES INTERFACE_LINK_LIBRARIES
  "${WEB_LIB}/libSDL_mixer.a;${WEB_LIB}/libmikmod.a;${WEB_LIB}/libSDL.a")
set_target_properties(PkgConfig::PNG PROPERTIES INTERFACE_LINK_LIBRARIES "${WEB_LIB}/libpng16.a;${WEB_LIB}/libz.a")
set_target_properties(PkgConfig::PUGIXML PROPERTIES INTERFACE_LINK_LIBRARIES "${WEB_LIB}/libpugixml.a")

set(WEB_EXPORTS _main,_webKey,_webProbe)
# The data folder as the game reads it, in the page's file system.
set(WEB_DATA)
foreach(dir zako middle boss images sounds musics)
  list(APPEND WEB_DATA "SHELL:--preload-file ${RUN_DATA}/${dir}@/data/${dir}")
endforeach()
add_executable(vortuxe-web web/webmain.cpp web/umask.cpp)
target_link_libraries(vortuxe-web vortuxe_core)
set_target_properties(vortuxe-web PROPERTIES OUTPUT_NAME vortuxe SUFFIX .js
  RUNTIME_OUTPUT_DIRECTORY ${RUN_DIR})
target_link_options(vortuxe-web PRIVATE -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sEXPORTED_FUNCTIONS=${WEB_EXPORTS} -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,callMain
  -sFORCE_FILESYSTEM=1 -sINVOKE_RUN=0 -lidbfs.js -sENVIRONMENT=web
  ${WEB_DATA})
add_dependencies(vortuxe-web assets patterns)

# The driver reads and writes the machine's own files under node.
target_sources(vortuxe-sim PRIVATE web/umask.cpp)
set_target_properties(vortuxe-sim PROPERTIES SUFFIX .js LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/simenv.js)
target_link_options(vortuxe-sim PRIVATE -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sENVIRONMENT=node "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/simenv.js")

# The headless driver on a page, for the benchmark of a crowded pass in a
# browser (scripts/web-check.sh): not part of the published page.
add_executable(vortuxe-bench tools/sim.cpp tools/virtualclock.cpp tools/randominput.cpp web/umask.cpp)
target_include_directories(vortuxe-bench PRIVATE ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(vortuxe-bench vortuxe_core)
set_target_properties(vortuxe-bench PROPERTIES SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${RUN_DIR})
target_link_options(vortuxe-bench PRIVATE -sALLOW_MEMORY_GROWTH=1 -sINVOKE_RUN=0
  -sEXPORTED_RUNTIME_METHODS=callMain -sENVIRONMENT=web
  ${WEB_DATA})
add_dependencies(vortuxe-bench assets patterns)
