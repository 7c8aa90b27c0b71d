list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Anwendung.h
  ${CMAKE_CURRENT_LIST_DIR}/Fehler.h
  ${CMAKE_CURRENT_LIST_DIR}/Geld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Geld.h
  ${CMAKE_CURRENT_LIST_DIR}/Texte.h
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_strings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_strings.h
  ${CMAKE_CURRENT_LIST_DIR}/Datenordner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Datenordner.h
  ${CMAKE_CURRENT_LIST_DIR}/Regional.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Regional.h
  ${CMAKE_CURRENT_LIST_DIR}/Einstellungen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Einstellungen.h
  ${CMAKE_CURRENT_LIST_DIR}/Instanzsperre.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Instanzsperre.h
)
