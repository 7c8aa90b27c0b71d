list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Aussteller.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Aussteller.h
  ${CMAKE_CURRENT_LIST_DIR}/Artikelpflege.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Artikelpflege.h
  ${CMAKE_CURRENT_LIST_DIR}/Artikelimport.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Artikelimport.h
)
list(APPEND ORVENPOS_UI
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_artikelgruppezuordnen.cpp ${CMAKE_CURRENT_LIST_DIR}/Tfrm_artikelgruppezuordnen.h
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_artikelzuordnen.cpp ${CMAKE_CURRENT_LIST_DIR}/Tfrm_artikelzuordnen.h
  ${CMAKE_CURRENT_LIST_DIR}/ArtikelReiter.cpp ${CMAKE_CURRENT_LIST_DIR}/ArtikelReiter.h
)
