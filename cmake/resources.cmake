# The resource folder is the executable's folder: lay out the gateway beside it.
file(GLOB_RECURSE gateway_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/gateway/*)
set(gateway_outputs)
foreach(file ${gateway_files})
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${file}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/${file} ${CMAKE_BINARY_DIR}/${file}
    DEPENDS ${CMAKE_SOURCE_DIR}/${file})
  list(APPEND gateway_outputs ${CMAKE_BINARY_DIR}/${file})
endforeach()
add_custom_target(gateway_resources ALL DEPENDS ${gateway_outputs})
add_dependencies(trevani gateway_resources)
