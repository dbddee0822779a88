# PNG renderings of an SVG icon, made at build time with rsvg-convert
# (librsvg2-bin, installed by scripts/setup.sh): the one rule for every
# bitmap of the application's icon (window icon, icon themes).
#
#   parvola_render_icon(<out-var> SVG <file> SIZES <n>... DIRECTORY <dir>)
#
# Renders <dir>/<n>.png, <n> x <n> pixels, for each size, and sets <out-var>
# to the list of PNG paths (outputs of custom commands: a target that lists
# them, as sources or resources, has them made).
function(parvola_render_icon out)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SVG;DIRECTORY" "SIZES")
  find_program(PARVOLA_RSVG_CONVERT rsvg-convert REQUIRED)
  set(pngs)
  foreach(size IN LISTS arg_SIZES)
    set(png ${arg_DIRECTORY}/${size}.png)
    add_custom_command(
      OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_DIRECTORY}
      COMMAND ${PARVOLA_RSVG_CONVERT} --width ${size} --height ${size} --keep-aspect-ratio
              --output ${png} ${arg_SVG}
      DEPENDS ${arg_SVG}
      COMMENT "Rendering ${size}x${size} of ${arg_SVG}"
      VERBATIM)
    list(APPEND pngs ${png})
  endforeach()
  set(${out} ${pngs} PARENT_SCOPE)
endfunction()
