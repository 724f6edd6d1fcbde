# The Windows zip: the two programs and the users' text, made by the target
# `package` in the build folder (build/windows/korvale-windows.zip).
if(WIN32)
  set(korvale_zip ${CMAKE_BINARY_DIR}/korvale-windows.zip)
  set(korvale_zip_folder ${CMAKE_BINARY_DIR}/korvale-windows)
  # Windows line ends, so that every editor shows the text as it is meant.
  configure_file(${CMAKE_SOURCE_DIR}/packaging/README-windows.txt ${korvale_zip_folder}/README-windows.txt
                 @ONLY NEWLINE_STYLE CRLF)
  add_custom_command(
    OUTPUT ${korvale_zip}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:daysetup> $<TARGET_FILE:campnext> ${korvale_zip_folder}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${korvale_zip}
    COMMAND ${CMAKE_COMMAND} -E tar cf ${korvale_zip} --format=zip daysetup.exe campnext.exe README-windows.txt
    WORKING_DIRECTORY ${korvale_zip_folder}
    DEPENDS daysetup campnext ${korvale_zip_folder}/README-windows.txt
    COMMENT "Packing ${korvale_zip}"
    VERBATIM)
  add_custom_target(package DEPENDS ${korvale_zip})
endif()
