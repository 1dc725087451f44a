# The embedded pages, compressed at build time into the generated page table.
add_executable(page_packer cmake/page_packer/page_packer.cpp)
target_link_libraries(page_packer PRIVATE PkgConfig::brotlienc)

set(page_files ${CMAKE_SOURCE_DIR}/ui/index.html ${CMAKE_SOURCE_DIR}/ui/update.html)
set(icon_names 32x32.png 128x128.png 128x128@2x.png)
set(packer_args pages:/index.html=${CMAKE_SOURCE_DIR}/ui/index.html
                pages:/update.html=${CMAKE_SOURCE_DIR}/ui/update.html)
set(icon_files)
foreach(icon ${icon_names})
  list(APPEND packer_args icons:${icon}=${CMAKE_SOURCE_DIR}/icons/${icon})
  list(APPEND icon_files ${CMAKE_SOURCE_DIR}/icons/${icon})
endforeach()

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/generated/page_table.cpp
  COMMAND page_packer ${CMAKE_BINARY_DIR}/generated/page_table.cpp ${packer_args}
  DEPENDS page_packer ${page_files} ${icon_files}
  COMMENT "Packing embedded pages")
