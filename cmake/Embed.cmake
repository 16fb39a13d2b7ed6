# settings_embed(<outvar> FUNCTION <fn> NAME <n> FILE <path> ...)
# Embeds files into the program with the assembler's .incbin, which is instant
# even for large pictures, and registers each under its name in a table that
# gui/core/resources.h reads (FindResource) once the program has called <fn>().
function(settings_embed outvar)
  cmake_parse_arguments(PARSE_ARGV 1 E "" "FUNCTION" "NAME;FILE")
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/${outvar}.S")
  set(cpp "${CMAKE_CURRENT_BINARY_DIR}/${outvar}.cpp")
  set(asm_text "")
  set(cpp_decl "#include <cstddef>\n#include \"gui/core/resources.h\"\n")
  set(cpp_table "")
  list(LENGTH E_NAME n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE ${last})
    list(GET E_NAME ${i} name)
    list(GET E_FILE ${i} file)
    string(APPEND asm_text
      "  .section .rodata\n  .balign 16\n  .global settings_res_${i}_begin\nsettings_res_${i}_begin:\n"
      "  .incbin \"${file}\"\n  .global settings_res_${i}_end\nsettings_res_${i}_end:\n  .byte 0\n")
    string(APPEND cpp_decl "extern \"C\" const unsigned char settings_res_${i}_begin[];\nextern \"C\" const unsigned char settings_res_${i}_end[];\n")
    string(APPEND cpp_table "  RegisterResource(\"${name}\", settings_res_${i}_begin, static_cast<std::size_t>(settings_res_${i}_end - settings_res_${i}_begin));\n")
    set_property(SOURCE ${asm} APPEND PROPERTY OBJECT_DEPENDS ${file})
  endforeach()
  string(APPEND asm_text "  .section .note.GNU-stack,\"\",@progbits\n")
  file(GENERATE OUTPUT ${asm} CONTENT "${asm_text}")
  file(GENERATE OUTPUT ${cpp} CONTENT "${cpp_decl}\nvoid ${E_FUNCTION}() {\n${cpp_table}}\n")
  set(${outvar} ${asm} ${cpp} PARENT_SCOPE)
endfunction()
