# Deployment values for the host: one place. Empty means "not configured".
# Override with -D on the cmake command line (tests point them at loopback stand-ins).
set(OSTREL_UPDATE_ENDPOINT "" CACHE STRING "Update manifest address")
set(OSTREL_UPDATE_PUBKEY "" CACHE STRING "Minisign public key of update packages (base64)")
set(OSTREL_SUPPORT_ADDRESS "" CACHE STRING "Support e-mail address")
set(OSTREL_SITE_ORIGIN "" CACHE STRING "The maker's web site")

configure_file(${CMAKE_CURRENT_LIST_DIR}/deployment.hpp.in ${CMAKE_BINARY_DIR}/generated/deployment.hpp @ONLY)
