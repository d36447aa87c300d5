# Links the browser build (scripts/web configures it with emscripten's toolchain):
#   flatshot      the page's game: WebGL2, the data package preloaded, saves in IndexedDB
#   flatshot_node the same game for node, on the machine's own files (headless runs and dumps)

set(FLATSHOT_WEB_DATA "" CACHE PATH "Folder with content/ and fonts/ to package for the page")

# SDL built outside emscripten's ports calls these from its JavaScript. Given in a file: the
# link command would turn the dollar signs into something else.
file(WRITE ${CMAKE_BINARY_DIR}/web_library_funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set(web_common_link
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864
    -sTOTAL_STACK=1048576
    -sMIN_WEBGL_VERSION=2
    -sMAX_WEBGL_VERSION=2
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web_library_funcs.json)

target_link_options(flatshot PRIVATE ${web_common_link}
    -sENVIRONMENT=web
    -sEXIT_RUNTIME=0
    -sMINIFY_HTML=0
    "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency','ccall']"
    -lidbfs.js)
if(FLATSHOT_WEB_DATA)
    target_link_options(flatshot PRIVATE
        "SHELL:--preload-file ${FLATSHOT_WEB_DATA}/content@/content"
        "SHELL:--preload-file ${FLATSHOT_WEB_DATA}/fonts@/fonts")
    set_property(TARGET flatshot APPEND PROPERTY LINK_DEPENDS ${FLATSHOT_WEB_DATA}/stamp)
endif()

get_target_property(web_sources flatshot SOURCES)
get_target_property(web_libraries flatshot LINK_LIBRARIES)
get_target_property(web_definitions flatshot COMPILE_DEFINITIONS)
list(TRANSFORM web_sources PREPEND ${CMAKE_SOURCE_DIR}/app/)
add_executable(flatshot_node ${web_sources})
target_link_libraries(flatshot_node PRIVATE ${web_libraries})
target_compile_definitions(flatshot_node PRIVATE ${web_definitions})
target_link_options(flatshot_node PRIVATE ${web_common_link} -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1
    --pre-js ${CMAKE_SOURCE_DIR}/web/node_env.js)
set_property(TARGET flatshot_node APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/node_env.js)
set_target_properties(flatshot_node PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
