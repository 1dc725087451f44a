# Build-time settings. They end up in the generated configuration, never read at run time.
set(TREVANI_UPDATE_ENDPOINT "https://updates.calderwyn.invalid/download/{{target}}/{{arch}}/latest.json"
    CACHE STRING "Release manifest address of the update service")
file(READ ${CMAKE_SOURCE_DIR}/packaging/release-key.pub.b64 default_pubkey)
string(STRIP "${default_pubkey}" default_pubkey)
set(TREVANI_UPDATE_PUBKEY "${default_pubkey}" CACHE STRING
    "minisign public key of the releases: base64 of the public key file")
set(TREVANI_UPDATE_CA_FILE "" CACHE FILEPATH
    "CA bundle for the update service; empty: the system's certificate store")
set(TREVANI_NODE_DIST_BASE "https://nodejs.org" CACHE STRING
    "Node.js distribution site")
set(TREVANI_NODE_SHA256 "472655581fb851559730c48763e0c9d3bc25975c59d518003fc0849d3e4ba0f6"
    CACHE STRING "SHA-256 of node-v24.15.0-linux-x64.tar.xz")
set(TREVANI_TEST_UPDATE_PORT "" CACHE STRING "Port of the update service the end-to-end tests run")

configure_file(${CMAKE_SOURCE_DIR}/src/config/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
