# Makes the program's assets folder from the repository's assets and the
# content the build generates, joined by symbolic links: an entry held by
# one of them is linked; a folder held by both is made here and joined one
# level further down; of two files the generated one wins. Entries that no
# longer exist in either are dropped. An old build's link to the whole
# repository folder is replaced, never written through.
#
#   cmake -DSOURCE=<assets> -DGENERATED=<generated assets> -DDEST=<folder>
#         -P AssembleAssets.cmake

cmake_minimum_required(VERSION 3.25)

function(hm_link target link)
  if(IS_SYMLINK "${link}")
    file(READ_SYMLINK "${link}" current)
    if(current STREQUAL target)
      return()
    endif()
    file(REMOVE "${link}")
  elseif(IS_DIRECTORY "${link}")
    file(REMOVE_RECURSE "${link}")
  elseif(EXISTS "${link}")
    file(REMOVE "${link}")
  endif()
  file(CREATE_LINK "${target}" "${link}" SYMBOLIC)
endfunction()

# hm_join(<dest> <folders...>): later folders win.
function(hm_join dest)
  if(IS_SYMLINK "${dest}")
    file(REMOVE "${dest}")
  endif()
  file(MAKE_DIRECTORY "${dest}")
  set(names "")
  foreach(folder IN LISTS ARGN)
    if(IS_DIRECTORY "${folder}")
      file(GLOB entries LIST_DIRECTORIES true RELATIVE "${folder}" "${folder}/*")
      list(APPEND names ${entries})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  foreach(name IN LISTS names)
    set(holders "")
    set(folders 0)
    foreach(folder IN LISTS ARGN)
      if(EXISTS "${folder}/${name}")
        list(APPEND holders "${folder}/${name}")
        if(IS_DIRECTORY "${folder}/${name}")
          math(EXPR folders "${folders} + 1")
        endif()
      endif()
    endforeach()
    list(LENGTH holders count)
    if(count GREATER 1 AND folders EQUAL count)
      hm_join("${dest}/${name}" ${holders})
    else()
      list(GET holders -1 last)
      hm_link("${last}" "${dest}/${name}")
    endif()
  endforeach()
  file(GLOB present LIST_DIRECTORIES true RELATIVE "${dest}" "${dest}/*")
  foreach(name IN LISTS present)
    if(NOT name IN_LIST names)
      if(IS_SYMLINK "${dest}/${name}" OR NOT IS_DIRECTORY "${dest}/${name}")
        file(REMOVE "${dest}/${name}")
      else()
        file(REMOVE_RECURSE "${dest}/${name}")
      endif()
    endif()
  endforeach()
endfunction()

hm_join("${DEST}" "${SOURCE}" "${GENERATED}")
