# korvale_include_root(<target> <folder> <INTERFACE|PUBLIC>): the headers of
# <folder> are included as "<folder's name>/<header>.h", from a folder of the
# build that holds a link to <folder> alone. A target sees the headers of the
# folders whose targets it links and no others, so an include against the
# layers fails to build; and every include names the folder its header is in.
# Where no link can be made (Windows without the right to make one), the
# folder above <folder> is the root: the include keeps its form, and
# scripts/code-figures.sh --rules still checks the layers.
function(korvale_include_root target folder scope)
  get_filename_component(name ${folder} NAME)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  if(NOT IS_DIRECTORY ${root}/${name})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${folder} ${root}/${name} RESULT linked SYMBOLIC)
    if(NOT linked EQUAL 0)
      get_filename_component(root ${folder} DIRECTORY)
    endif()
  endif()
  target_include_directories(${target} ${scope} ${root})
endfunction()
