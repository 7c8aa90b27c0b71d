list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/ArtikelDatenX.h
  ${CMAKE_CURRENT_LIST_DIR}/Kundenanzeige.h
  ${CMAKE_CURRENT_LIST_DIR}/Knopfseiten.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Knopfseiten.h
  ${CMAKE_CURRENT_LIST_DIR}/Verkauf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Verkauf.h
  ${CMAKE_CURRENT_LIST_DIR}/Abschluss.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Abschluss.h
)
list(APPEND ORVENPOS_UI ${CMAKE_CURRENT_LIST_DIR}/KassenSeite.cpp ${CMAKE_CURRENT_LIST_DIR}/KassenSeite.h
  ${CMAKE_CURRENT_LIST_DIR}/Knopfbeschriftung.cpp ${CMAKE_CURRENT_LIST_DIR}/Knopfbeschriftung.h)
list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Abschlussports.h
  ${CMAKE_CURRENT_LIST_DIR}/Fiskalzustand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fiskalzustand.h
)
