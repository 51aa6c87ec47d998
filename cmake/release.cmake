# Makes the folder handed to users, OUT/Tolvane, and OUT/Tolvane.zip: the
# program without its debugging symbols, the user's notes and, once they are
# in the tree, the page's scripts. Run by the Windows build's target
# "release" with EXE, STRIP, SOURCE_DIR and OUT set.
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

# The page loads these three from a folder "scripts" beside itself.
set(missing)
foreach(name IN ITEMS aleatorio.js tools.js tools.css)
  if(EXISTS ${SOURCE_DIR}/web/scripts/${name})
    file(COPY ${SOURCE_DIR}/web/scripts/${name} DESTINATION ${folder}/scripts)
  else()
    list(APPEND missing ${name})
  endif()
endforeach()
if(missing)
  message(WARNING "web/scripts lacks ${missing}: the release's pages will not run")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUT}/Tolvane.zip
                        --format=zip Tolvane
                WORKING_DIRECTORY ${OUT} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not pack ${OUT}/Tolvane.zip")
endif()
message(STATUS "Release folder: ${folder}")
