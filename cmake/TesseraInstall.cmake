include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS tessera EXPORT TesseraTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessera)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tessera/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessera
  FILES_MATCHING PATTERN "*.h"
  PATTERN "platform/*" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tessera/platform/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessera/platform
  FILES_MATCHING PATTERN "*.h"
  PATTERN "ios" EXCLUDE)
install(EXPORT TesseraTargets NAMESPACE Tessera:: FILE TesseraTargets.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tessera)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/TesseraConfig.cmake.in
  ${PROJECT_BINARY_DIR}/TesseraConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tessera)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/TesseraConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/TesseraConfig.cmake ${PROJECT_BINARY_DIR}/TesseraConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Tessera)

# The widget toolkit, installed beside the engine: find_package(Tessera)
# gives Tessera::gui. Its headers go to the engine's include folder
# (include/tessera/gui/), so "gui/UIWidget.h" resolves the same way in the
# tree and installed; they include rapidjson's (Debian's rapidjson-dev).
add_library(Tessera::gui ALIAS tessera_gui)
set_target_properties(tessera_gui PROPERTIES EXPORT_NAME gui
  INTERFACE_INCLUDE_DIRECTORIES "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/extensions>")
target_include_directories(tessera_gui SYSTEM PUBLIC $<BUILD_INTERFACE:${RAPIDJSON_INCLUDE_DIR}>)
install(TARGETS tessera_gui EXPORT TesseraTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/extensions/gui/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessera/gui
  FILES_MATCHING PATTERN "*.h")

# The audio facade and its engine: Tessera::audio, headers in
# include/tessera/audio/ ("audio/SimpleAudioEngine.h"). A program linking it
# links OpenAL and FFmpeg too (Debian's libopenal-dev, libavformat-dev,
# libavcodec-dev, libswresample-dev).
add_library(Tessera::audio ALIAS tessera_audio)
set_target_properties(tessera_audio PROPERTIES EXPORT_NAME audio
  INTERFACE_INCLUDE_DIRECTORIES "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/extensions>")
install(TARGETS tessera_audio EXPORT TesseraTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/extensions/audio/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessera/audio
  FILES_MATCHING PATTERN "*.h")

# The studio components and skeletal animation, beside the widget toolkit:
# Tessera::Studio, headers in include/tessera/Studio/ ("Studio/Armature/...").
# Its readers use tinyxml2 (Debian's libtinyxml2-dev) and the JSON helpers;
# its audio component plays through Tessera::audio.
add_library(Tessera::Studio ALIAS tessera_Studio)
set_target_properties(tessera_Studio PROPERTIES EXPORT_NAME Studio
  INTERFACE_INCLUDE_DIRECTORIES "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/extensions>")
install(TARGETS tessera_Studio EXPORT TesseraTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/extensions/Studio/
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tessera/Studio
  FILES_MATCHING PATTERN "*.h")
