# ostrel_embed_page(<target> <symbol> [FOLDER <dir>]): a static library holding a folder of page
# files, compressed, with `const ostrel::assets::Bundle& <symbol>()`.
# Without FOLDER: the page built by `npm run build` in web/ when OSTREL_WEB is ON, else the
# placeholder page, so the host builds without npm.
# OSTREL_PAGE_DIR: a page already built elsewhere (for example with test deployment values) is
# embedded as it is instead.
set(OSTREL_PAGE_DIR "" CACHE PATH "Embed this built page folder instead of building web/")
function(ostrel_embed_page target symbol)
  cmake_parse_arguments(arg "" "FOLDER" "" ${ARGN})
  if(NOT arg_FOLDER AND OSTREL_PAGE_DIR)
    set(arg_FOLDER ${OSTREL_PAGE_DIR})
  endif()
  set(out_dir ${CMAKE_BINARY_DIR}/generated/${symbol})
  set(outputs ${out_dir}/${symbol}.cpp ${out_dir}/${symbol}.blob)

  if(arg_FOLDER)
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${arg_FOLDER}/*)
    add_custom_command(OUTPUT ${outputs}
      COMMAND embed_assets ${arg_FOLDER} ${out_dir} ${symbol}
      DEPENDS embed_assets ${inputs}
      COMMENT "Embedding ${arg_FOLDER}")
  elseif(OSTREL_WEB)
    set(web ${PROJECT_SOURCE_DIR}/web)
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS
      ${web}/shell/* ${web}/avatar/* ${web}/auth/* ${web}/conversation/* ${web}/screen/* ${web}/public/*
      ${web}/*.ts ${web}/*.tsx ${web}/*.html ${web}/*.json ${web}/.env*)
    list(FILTER inputs EXCLUDE REGEX "\\.test\\.tsx?$")
    add_custom_command(OUTPUT ${outputs}
      COMMAND npm run build --silent
      COMMAND embed_assets ${web}/dist ${out_dir} ${symbol}
      WORKING_DIRECTORY ${web}
      DEPENDS embed_assets ${inputs}
      COMMENT "Building the page (npm run build) and embedding web/dist"
      VERBATIM)
  else()
    set(placeholder ${PROJECT_SOURCE_DIR}/src/shell/placeholder)
    file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${placeholder}/*)
    add_custom_command(OUTPUT ${outputs}
      COMMAND embed_assets ${placeholder} ${out_dir} ${symbol}
      DEPENDS embed_assets ${inputs}
      COMMENT "Embedding the placeholder page (OSTREL_WEB=OFF)")
  endif()

  add_library(${target} STATIC ${out_dir}/${symbol}.cpp)
  set_source_files_properties(${out_dir}/${symbol}.cpp PROPERTIES OBJECT_DEPENDS ${out_dir}/${symbol}.blob)
  target_link_libraries(${target} PUBLIC ostrel_shell_core)
endfunction()
