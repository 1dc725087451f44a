# Installs the app folder as <prefix>/lib/trevani (executable and resource
# folder together), a <prefix>/bin/trevani link, a desktop entry and icons.
include(GNUInstallDirs)
set(app_dir lib/trevani)
install(TARGETS trevani RUNTIME DESTINATION ${app_dir})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/gateway DESTINATION ${app_dir})
# The build types carry debug information (most of the executable's size);
# the installed program, which releases are made from, goes without it, so
# that an update package arrives within the updater's deadline.
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "no strip tool found: the install strips the executable")
endif()
install(CODE "
  execute_process(COMMAND ${CMAKE_STRIP} \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${app_dir}/trevani
                  COMMAND_ERROR_IS_FATAL ANY)
")
# What the install put in the app folder, at its top: the updater replaces
# only a folder that holds nothing else.
set(app_entries trevani gateway)
list(JOIN app_entries "\n" app_entry_lines)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/installed-files.txt CONTENT
     "# Written by the install: what it put in this folder. Updates replace the folder\n# only while it holds nothing else.\n${app_entry_lines}\n")
install(FILES ${CMAKE_BINARY_DIR}/generated/installed-files.txt DESTINATION ${app_dir})
install(CODE "
  file(MAKE_DIRECTORY \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin)
  file(CREATE_LINK ../${app_dir}/trevani \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/trevani SYMBOLIC)
")
# The desktop entry names the executable by the prefix given at install time.
install(CODE "
  configure_file(${CMAKE_SOURCE_DIR}/packaging/com.calderwyn.agent.desktop.in
                 ${CMAKE_BINARY_DIR}/com.calderwyn.agent.desktop @ONLY)
  file(INSTALL ${CMAKE_BINARY_DIR}/com.calderwyn.agent.desktop
       DESTINATION \${CMAKE_INSTALL_PREFIX}/share/applications)
")
install(FILES ${CMAKE_SOURCE_DIR}/icons/32x32.png DESTINATION share/icons/hicolor/32x32/apps
        RENAME com.calderwyn.agent.png)
install(FILES ${CMAKE_SOURCE_DIR}/icons/128x128.png DESTINATION share/icons/hicolor/128x128/apps
        RENAME com.calderwyn.agent.png)
install(FILES ${CMAKE_SOURCE_DIR}/icons/128x128@2x.png DESTINATION share/icons/hicolor/256x256/apps
        RENAME com.calderwyn.agent.png)
