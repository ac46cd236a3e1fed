# Game resources: every picture, font, particle, sound, text and UI file of
# the game is made by tools/resgen into ${CMAKE_BINARY_DIR}/Resources.
#
# Defines:
#   game_resources              target (ALL) that (re)generates the tree
#   TESSERA_GAME_RESOURCE_DIR   the resource root (cache variable)
#   TESSERA_GAME_MARKS_DIR      masks of what the art marked, for the tests
#   TESSERA_SYSTEM_PYTHON       Debian's interpreter (it has Pillow)
#   TESSERA_RESGEN_DIR          the generator's source folder

find_program(TESSERA_SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH
             DOC "Debian's python3 with python3-pil, used to generate the game resources")
find_program(TESSERA_FFMPEG NAMES ffmpeg DOC "ffmpeg, used to encode the game sounds")

if(NOT TESSERA_SYSTEM_PYTHON)
  message(FATAL_ERROR "Game resources need /usr/bin/python3 (apt-get install python3 python3-pil)")
endif()
if(NOT TESSERA_FFMPEG)
  message(FATAL_ERROR "Game resources need ffmpeg (apt-get install ffmpeg)")
endif()

execute_process(COMMAND ${TESSERA_SYSTEM_PYTHON} -c "import PIL"
                RESULT_VARIABLE _tessera_pil_missing OUTPUT_QUIET ERROR_QUIET)
if(_tessera_pil_missing)
  message(FATAL_ERROR "Game resources need Pillow for ${TESSERA_SYSTEM_PYTHON} (apt-get install python3-pil)")
endif()
foreach(_tessera_font
    /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
    /usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf
    /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
  if(NOT EXISTS ${_tessera_font})
    message(FATAL_ERROR "Game resources need ${_tessera_font} (apt-get install fonts-dejavu-core fonts-droid-fallback)")
  endif()
endforeach()

set(TESSERA_RESGEN_DIR ${CMAKE_CURRENT_LIST_DIR}/../tools/resgen)
get_filename_component(TESSERA_RESGEN_DIR ${TESSERA_RESGEN_DIR} ABSOLUTE)
set(TESSERA_GAME_RESOURCE_DIR ${CMAKE_BINARY_DIR}/Resources
    CACHE PATH "Resource root of the game (generated)")
# Masks of where the art's drawers marked something (the menu's title ink), for the tests.
set(TESSERA_GAME_MARKS_DIR ${CMAKE_BINARY_DIR}/ResourceMarks)

set(_tessera_resgen_sources
    ${TESSERA_RESGEN_DIR}/resgen.py
    ${TESSERA_RESGEN_DIR}/inventory.py
    ${TESSERA_RESGEN_DIR}/gfx.py
    ${TESSERA_RESGEN_DIR}/art.py
    ${TESSERA_RESGEN_DIR}/pack.py
    ${TESSERA_RESGEN_DIR}/fonts.py
    ${TESSERA_RESGEN_DIR}/particles.py
    ${TESSERA_RESGEN_DIR}/sounds.py
    ${TESSERA_RESGEN_DIR}/texts.py)

set(_tessera_resgen_stamp ${CMAKE_BINARY_DIR}/resgen.stamp)
add_custom_command(
  OUTPUT ${_tessera_resgen_stamp}
  COMMAND ${CMAKE_COMMAND} -E env TESSERA_FFMPEG=${TESSERA_FFMPEG}
          ${TESSERA_SYSTEM_PYTHON} ${TESSERA_RESGEN_DIR}/resgen.py
          --out ${TESSERA_GAME_RESOURCE_DIR} --marks ${TESSERA_GAME_MARKS_DIR} --stamp ${_tessera_resgen_stamp}
  DEPENDS ${_tessera_resgen_sources}
  COMMENT "Generating the game resources in ${TESSERA_GAME_RESOURCE_DIR}"
  VERBATIM)
add_custom_target(game_resources ALL DEPENDS ${_tessera_resgen_stamp})
