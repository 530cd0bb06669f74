# What an owner of the product sets. The values reach the code through "build_settings.h".

set(VTZ_PRODUCT_VERSION "1.0.0" CACHE STRING "Product version, written to the log")
set(VTZ_SIGNER_NAME "Tarvo Systems, Inc." CACHE STRING "Simple display name of the maker's code-signing certificate")
set(VTZ_KILL_DATE "1704067200" CACHE STRING "Files that the maker signed before this Unix time are refused")
set(VTZ_LOG_PUBLIC_KEY_FILE "${PROJECT_SOURCE_DIR}/keys/log_public_key.pem"
    CACHE FILEPATH "RSA public key (PEM) that wraps the key of an encrypted log")

string(STRIP "${VTZ_SIGNER_NAME}" stripped_signer)
if(stripped_signer STREQUAL "")
    message(FATAL_ERROR "VTZ_SIGNER_NAME must not be empty")
endif()
if(NOT VTZ_KILL_DATE MATCHES "^(0|[1-9][0-9]*)$")
    message(FATAL_ERROR "VTZ_KILL_DATE must be a count of seconds since 1970, not '${VTZ_KILL_DATE}'")
endif()

file(READ "${VTZ_LOG_PUBLIC_KEY_FILE}" VTZ_LOG_PUBLIC_KEY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${VTZ_LOG_PUBLIC_KEY_FILE}")
if(NOT VTZ_LOG_PUBLIC_KEY MATCHES "-----BEGIN PUBLIC KEY-----" OR VTZ_LOG_PUBLIC_KEY MATCHES "PRIVATE KEY")
    message(FATAL_ERROR "${VTZ_LOG_PUBLIC_KEY_FILE} must hold a PEM public key and no private one")
endif()

configure_file("${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in" generated/build_settings.h @ONLY)
add_library(build_settings INTERFACE)
target_include_directories(build_settings INTERFACE "${PROJECT_BINARY_DIR}/generated")
