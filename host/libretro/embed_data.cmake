# Writes OUTPUT, a C++ source holding the files FILES (paths separated by commas) as
# byte arrays, listed by core_data_files() (app/libretro_data.h): the core
# carries the build's own data inside it.
#   cmake -DOUTPUT=FILE -DFILES=a,b -P embed_data.cmake
string(REPLACE "," ";" FILES "${FILES}")
set(body "// Made by host/libretro/embed_data.cmake from the build's data files.\n#include \"app/libretro_data.h\"\n\nnamespace {\n")
set(list "")
set(index 0)
foreach(path ${FILES})
  get_filename_component(name ${path} NAME)
  file(READ ${path} hex HEX)
  # 32 bytes a line, each as 0xNN.
  string(REGEX REPLACE "(................................................................)" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND body "const uint8_t FILE_${index}[] = {\n${hex}\n};\n")
  string(APPEND list "        {\"${name}\", FILE_${index}, sizeof FILE_${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nstd::vector<MemoryFile> core_data_files() {\n    return {\n${list}    };\n}\n")
file(WRITE ${OUTPUT} "${body}")
