# The fiscal regimes keep their sources in their own folders.
include(${CMAKE_CURRENT_LIST_DIR}/rksv/sources.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/tse/sources.cmake OPTIONAL)
