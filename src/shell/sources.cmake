list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Startregeln.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Startregeln.h
  ${CMAKE_CURRENT_LIST_DIR}/Anwendung.h
)
list(APPEND ORVENPOS_UI
  ${CMAKE_CURRENT_LIST_DIR}/Meldungen.cpp ${CMAKE_CURRENT_LIST_DIR}/Meldungen.h
  ${CMAKE_CURRENT_LIST_DIR}/KassenAnwendung.cpp ${CMAKE_CURRENT_LIST_DIR}/KassenAnwendung.h
  ${CMAKE_CURRENT_LIST_DIR}/EinstellungBinder.cpp ${CMAKE_CURRENT_LIST_DIR}/EinstellungBinder.h
  ${CMAKE_CURRENT_LIST_DIR}/EinstellungenSeite.cpp ${CMAKE_CURRENT_LIST_DIR}/EinstellungenSeite.h
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_barverkauf.cpp ${CMAKE_CURRENT_LIST_DIR}/Tfrm_barverkauf.h
  ${CMAKE_CURRENT_LIST_DIR}/Programmstart.cpp ${CMAKE_CURRENT_LIST_DIR}/Programmstart.h
)
