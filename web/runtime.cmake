# The page's runtime, built into tolvane-page (--with-scripts) so that the
# binary can write scripts/ beside a page wherever it runs.
set(TOLVANE_WEB_DIR ${PROJECT_SOURCE_DIR}/web)
set(TOLVANE_WEB_BYTES ${CMAKE_CURRENT_BINARY_DIR}/web_runtime_bytes.cpp)
add_custom_command(OUTPUT ${TOLVANE_WEB_BYTES}
    COMMAND ${CMAKE_COMMAND} -DDIR=${TOLVANE_WEB_DIR}/scripts -DOUT=${TOLVANE_WEB_BYTES}
            -P ${TOLVANE_WEB_DIR}/embed.cmake
    DEPENDS ${TOLVANE_WEB_DIR}/embed.cmake
            ${TOLVANE_WEB_DIR}/scripts/aleatorio.js
            ${TOLVANE_WEB_DIR}/scripts/tools.js
            ${TOLVANE_WEB_DIR}/scripts/tools.css
    COMMENT "Embedding the page's runtime"
    VERBATIM)
add_library(tolvane_web_runtime STATIC
    ${TOLVANE_WEB_DIR}/runtime_files.cpp ${TOLVANE_WEB_BYTES})
target_include_directories(tolvane_web_runtime PUBLIC ${TOLVANE_WEB_DIR})
