# The installed game: the program in its own folder with its assets packed
# into "assets/assets.qzp" beside it (modules, licence texts and
# "settings.xml", which the start-up reads before it mounts packs, stay
# loose), a command in bin/, a desktop entry and its icon. The scenes'
# object manifests ("find/<scene>/<scene>.objects", where every hidden
# object lies) are the build's and a test harness's, never the players':
# they go neither into the pack nor beside it.
#
#   cmake --install build/release [--prefix /usr/local]
#
# The install builds what it needs first (the program, the pack tool, the
# icon), so it also works after a build of the program alone, and it packs
# the assets before it copies anything: a failure leaves no half
# installation behind.

include(GNUInstallDirs)
set(HM_INSTALL_GAME_DIR "${CMAKE_INSTALL_LIBDIR}/hollowmere")

set(HM_INSTALL_PACK "${CMAKE_BINARY_DIR}/install/assets.qzp")
install(CODE "
  execute_process(COMMAND \"${CMAKE_COMMAND}\" --build \"${CMAKE_BINARY_DIR}\" --target hollowmere qzpack hm_icon
                  RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR \"building the program, the pack tool and the icon failed\")
  endif()
  file(REMOVE \"${HM_INSTALL_PACK}\")
  file(MAKE_DIRECTORY \"${CMAKE_BINARY_DIR}/install\")
  execute_process(COMMAND \"$<TARGET_FILE:qzpack>\" --leave-out=.objects \"${HM_INSTALL_PACK}\" \"${HM_ASSETS}\"
                  RESULT_VARIABLE packed)
  if(NOT packed EQUAL 0)
    message(FATAL_ERROR \"packing the assets failed\")
  endif()
")
install(TARGETS hollowmere RUNTIME DESTINATION "${HM_INSTALL_GAME_DIR}")
# The build's assets folder is made of links; what stays loose is copied
# as files.
install(CODE "
  set(game \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${HM_INSTALL_GAME_DIR}\")
  file(GLOB_RECURSE loose FOLLOW_SYMLINKS RELATIVE \"${HM_ASSETS}\"
       \"${HM_ASSETS}/settings.xml\" \"${HM_ASSETS}/*.qzmod\" \"${HM_ASSETS}/*LICENSE*\" \"${HM_ASSETS}/*COPYING*\")
  foreach(file IN LISTS loose)
    get_filename_component(folder \"\${game}/assets/\${file}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    file(COPY_FILE \"${HM_ASSETS}/\${file}\" \"\${game}/assets/\${file}\")
  endforeach()
  file(COPY_FILE \"${HM_INSTALL_PACK}\" \"\${game}/assets/assets.qzp\")
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK \"../${HM_INSTALL_GAME_DIR}/hollowmere\" \"\${bin}/hollowmere\" SYMBOLIC)
")
install(FILES "${HM_ROOT}/cmake/hollowmere.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${HM_ICON}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps")
