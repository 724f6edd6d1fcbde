# The packages for players, made by the target `package`: every program made
# by korvale_program (cmake/korvale_program.cmake) and the players' text
# (packaging/README-windows.txt, packaging/README-linux.txt), side by side in
# one archive.
#   preset windows:       build/windows/korvale-windows.zip
#   preset linux-package: build/linux-package/korvale-linux-x86_64.tar.gz,
#                         the programs linked statically and stripped
get_property(korvale_programs GLOBAL PROPERTY KORVALE_PROGRAMS)

option(KORVALE_LINUX_PACKAGE "Link the programs statically and give the Linux package a target" OFF)

# korvale_package(ARCHIVE MODE FORMAT README): packs the programs and README
# (already in its staging folder) into ARCHIVE with cmake -E tar MODE and
# --format=FORMAT.
function(korvale_package archive mode format readme)
  get_filename_component(staging ${readme} DIRECTORY)
  get_filename_component(readme_name ${readme} NAME)
  set(program_files)
  set(program_names)
  foreach(program IN LISTS korvale_programs)
    list(APPEND program_files $<TARGET_FILE:${program}>)
    list(APPEND program_names $<TARGET_FILE_NAME:${program}>)
  endforeach()
  add_custom_command(
    OUTPUT ${archive}
    COMMAND ${CMAKE_COMMAND} -E copy ${program_files} ${staging}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${archive}
    COMMAND ${CMAKE_COMMAND} -E tar ${mode} ${archive} --format=${format} ${program_names} ${readme_name}
    WORKING_DIRECTORY ${staging}
    DEPENDS ${korvale_programs} ${readme}
    COMMENT "Packing ${archive}"
    VERBATIM)
  add_custom_target(package DEPENDS ${archive})
endfunction()

if(WIN32)
  set(korvale_zip_folder ${CMAKE_BINARY_DIR}/korvale-windows)
  # Windows line ends, so that every editor shows the text as it is meant.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/README-windows.txt ${korvale_zip_folder}/README-windows.txt
                 @ONLY NEWLINE_STYLE CRLF)
  korvale_package(${CMAKE_BINARY_DIR}/korvale-windows.zip cf zip ${korvale_zip_folder}/README-windows.txt)
elseif(KORVALE_LINUX_PACKAGE)
  # Static, so they run on any Linux of the processor; stripped (-s), since
  # players have no use for the symbols.
  foreach(program IN LISTS korvale_programs)
    target_link_options(${program} PRIVATE -static -s)
  endforeach()
  set(korvale_tar_name korvale-linux-${CMAKE_SYSTEM_PROCESSOR})
  set(korvale_tar_folder ${CMAKE_BINARY_DIR}/${korvale_tar_name})
  # The players' text, as the Windows zip has one, not the developers' README.md.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/README-linux.txt ${korvale_tar_folder}/README-linux.txt COPYONLY)
  korvale_package(${CMAKE_BINARY_DIR}/${korvale_tar_name}.tar.gz czf gnutar ${korvale_tar_folder}/README-linux.txt)
endif()
