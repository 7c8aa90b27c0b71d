list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/TTSESwissBit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TTSESwissBit.h
  ${CMAKE_CURRENT_LIST_DIR}/Belegdaten.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Belegdaten.h
  ${CMAKE_CURRENT_LIST_DIR}/Betrieb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Betrieb.h
  ${CMAKE_CURRENT_LIST_DIR}/Vorgaenge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Vorgaenge.h
)
list(APPEND ORVENPOS_UI
  ${CMAKE_CURRENT_LIST_DIR}/KassenSichVSeite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KassenSichVSeite.h
)
# The device library is loaded at run time; only its header is used here.
list(APPEND ORVENPOS_KERN_PKGS WormAPI_header ${CMAKE_DL_LIBS})
