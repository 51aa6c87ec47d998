# Writes OUT, a C++ source that holds the bytes of the runtime files in DIR
# that LIST names, so that tolvane-page can write them wherever it writes a
# page. Run with cmake -DLIST=... -DDIR=... -DOUT=... -P embed.cmake.
file(STRINGS "${LIST}" names REGEX "^[^#]")
set(text "// Generated from web/scripts by src/cli/embed.cmake: do not edit.\n")
string(APPEND text "#include <cstddef>\n\nstruct RuntimeFile {\n    const char *pszName;\n"
    "    const unsigned char *pb;\n    size_t cb;\n};\n\n")
set(table "")
set(index 0)
foreach(name IN LISTS names)
  file(READ "${DIR}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Lines of 16 bytes keep the source readable in an editor.
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND text "static const unsigned char kFile${index}[] = {\n    ${bytes}\n};\n")
  string(APPEND table "    {\"${name}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "\nextern const RuntimeFile g_rgRuntimeFiles[] = {\n${table}};\n")
string(APPEND text "extern const int g_cRuntimeFiles = ${index};\n")
file(WRITE "${OUT}.tmp" "${text}")
# Touch OUT only when its text changes, so a rebuild recompiles nothing more.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different "${OUT}.tmp" "${OUT}")
file(REMOVE "${OUT}.tmp")
