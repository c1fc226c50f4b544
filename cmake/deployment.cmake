# Deployment values for the host: one place. Empty means "not configured".
# Override with -D on the cmake command line (tests point them at loopback stand-ins).
set(OSTREL_UPDATE_ENDPOINT "" CACHE STRING "Update manifest address")
set(OSTREL_UPDATE_PUBKEY "" CACHE STRING "Minisign public key of update packages (base64)")
set(OSTREL_SUPPORT_ADDRESS "" CACHE STRING "Support e-mail address")
set(OSTREL_SITE_ORIGIN "" CACHE STRING "The maker's web site")
# Peers the page may connect to (content security policy) and open (opener scope). Origins such
# as "https://api.example", except the room service's cloud domain ("rooms.example") and the
# user pool's region (used for its service endpoint when no endpoint is given).
set(OSTREL_COGNITO_REGION "" CACHE STRING "Region of the user pool")
set(OSTREL_COGNITO_ENDPOINT "" CACHE STRING "User-pool service endpoint (overrides the region's)")
set(OSTREL_COGNITO_DOMAIN "" CACHE STRING "Hosted sign-in domain, production")
set(OSTREL_COGNITO_DOMAIN_STAGING "" CACHE STRING "Hosted sign-in domain, staging")
set(OSTREL_BACKEND_API_BASE "" CACHE STRING "Backend API, production")
set(OSTREL_BACKEND_API_STAGING "" CACHE STRING "Backend API, staging")
set(OSTREL_LIVEKIT_CLOUD_DOMAIN "" CACHE STRING "Room service's cloud domain")

configure_file(${CMAKE_CURRENT_LIST_DIR}/deployment.hpp.in ${CMAKE_BINARY_DIR}/generated/deployment.hpp @ONLY)
