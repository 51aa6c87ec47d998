# The page's runtime, built into tolvane-page (--with-scripts) so that the
# binary can write scripts/ beside a page wherever it runs.
set(TOLVANE_WEB_DIR ${PROJECT_SOURCE_DIR}/web)
set(TOLVANE_RUNTIME_LIST ${TOLVANE_WEB_DIR}/runtime-files.txt)
file(STRINGS ${TOLVANE_RUNTIME_LIST} runtime_names REGEX "^[^#]")
set(runtime_files)
foreach(name IN LISTS runtime_names)
  list(APPEND runtime_files ${TOLVANE_WEB_DIR}/scripts/${name})
endforeach()
set(TOLVANE_WEB_BYTES ${CMAKE_CURRENT_BINARY_DIR}/web_runtime_bytes.cpp)
add_custom_command(OUTPUT ${TOLVANE_WEB_BYTES}
    COMMAND ${CMAKE_COMMAND} -DLIST=${TOLVANE_RUNTIME_LIST}
            -DDIR=${TOLVANE_WEB_DIR}/scripts -DOUT=${TOLVANE_WEB_BYTES}
            -P ${CMAKE_CURRENT_LIST_DIR}/embed.cmake
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/embed.cmake ${TOLVANE_RUNTIME_LIST}
            ${runtime_files}
    COMMENT "Embedding the page's runtime"
    VERBATIM)
add_library(tolvane_web_runtime STATIC ${TOLVANE_WEB_BYTES})
target_include_directories(tolvane_web_runtime PUBLIC ${CMAKE_CURRENT_LIST_DIR})
