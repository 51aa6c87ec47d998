# Makes the folder handed to users, OUT/Tolvane, and OUT/Tolvane.zip: the
# program without its debugging symbols, the user's notes and the page's
# runtime. Run by the Windows build's target "release" with EXE, STRIP,
# SOURCE_DIR and OUT set.
set(folder ${OUT}/Tolvane)
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${folder})

file(COPY ${EXE} DESTINATION ${folder})
get_filename_component(exe_name ${EXE} NAME)
execute_process(COMMAND ${STRIP} ${folder}/${exe_name} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not strip ${folder}/${exe_name}")
endif()
file(COPY ${SOURCE_DIR}/res/LEEME.txt DESTINATION ${folder})

# The page loads its runtime from a folder "scripts" beside itself.
file(STRINGS ${SOURCE_DIR}/web/runtime-files.txt runtime_names REGEX "^[^#]")
foreach(name IN LISTS runtime_names)
  file(COPY ${SOURCE_DIR}/web/scripts/${name} DESTINATION ${folder}/scripts)
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/Tolvane.zip
                        --format=zip Tolvane
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not pack ${OUT}/Tolvane.zip")
endif()
message(STATUS "Release folder: ${folder}")
