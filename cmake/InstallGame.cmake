# The installed game: the program in its own folder with its assets packed
# into "assets/assets.qzp" beside it (modules, licence texts and
# "settings.xml", which the start-up reads before it mounts packs, stay loose,
# and so do the scenes' object manifests "find/<scene>/<scene>.objects", which
# a playthrough reads from outside the game),
# a command in bin/, a desktop entry and its icon.
#
#   cmake --install build/release [--prefix /usr/local]

include(GNUInstallDirs)
set(HM_INSTALL_GAME_DIR "${CMAKE_INSTALL_LIBDIR}/hollowmere")

install(TARGETS hollowmere RUNTIME DESTINATION "${HM_INSTALL_GAME_DIR}")
# The build's assets folder is made of links; what stays loose is copied
# as files.
install(CODE "
  set(game \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${HM_INSTALL_GAME_DIR}\")
  file(GLOB_RECURSE loose FOLLOW_SYMLINKS RELATIVE \"${HM_ASSETS}\"
       \"${HM_ASSETS}/settings.xml\" \"${HM_ASSETS}/*.qzmod\" \"${HM_ASSETS}/*LICENSE*\" \"${HM_ASSETS}/*COPYING*\"
       \"${HM_ASSETS}/*.objects\")
  foreach(file IN LISTS loose)
    get_filename_component(folder \"\${game}/assets/\${file}\" DIRECTORY)
    file(MAKE_DIRECTORY \"\${folder}\")
    file(COPY_FILE \"${HM_ASSETS}/\${file}\" \"\${game}/assets/\${file}\")
  endforeach()
  execute_process(COMMAND \"$<TARGET_FILE:qzpack>\" \"\${game}/assets/assets.qzp\" \"${HM_ASSETS}\"
                  RESULT_VARIABLE packed)
  if(NOT packed EQUAL 0)
    message(FATAL_ERROR \"packing the assets failed\")
  endif()
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK \"../${HM_INSTALL_GAME_DIR}/hollowmere\" \"\${bin}/hollowmere\" SYMBOLIC)
")
install(FILES "${HM_ROOT}/cmake/hollowmere.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${HM_ICON}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps")
