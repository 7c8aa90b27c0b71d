list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Startregeln.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Startregeln.h
  ${CMAKE_CURRENT_LIST_DIR}/Einrichtung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Einrichtung.h
  ${CMAKE_CURRENT_LIST_DIR}/Kasse.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Kasse.h
  ${CMAKE_CURRENT_LIST_DIR}/Wartung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Wartung.h
)
list(APPEND ORVENPOS_UI
  ${CMAKE_CURRENT_LIST_DIR}/Meldungen.cpp ${CMAKE_CURRENT_LIST_DIR}/Meldungen.h
  ${CMAKE_CURRENT_LIST_DIR}/KassenAnwendung.cpp ${CMAKE_CURRENT_LIST_DIR}/KassenAnwendung.h
  ${CMAKE_CURRENT_LIST_DIR}/EinstellungBinder.cpp ${CMAKE_CURRENT_LIST_DIR}/EinstellungBinder.h
  ${CMAKE_CURRENT_LIST_DIR}/EinstellungenSeite.cpp ${CMAKE_CURRENT_LIST_DIR}/EinstellungenSeite.h
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_barverkauf.cpp ${CMAKE_CURRENT_LIST_DIR}/Tfrm_barverkauf.h
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_einrichtung.cpp ${CMAKE_CURRENT_LIST_DIR}/Tfrm_einrichtung.h
  ${CMAKE_CURRENT_LIST_DIR}/Programmstart.cpp ${CMAKE_CURRENT_LIST_DIR}/Programmstart.h
  ${CMAKE_CURRENT_LIST_DIR}/Reiter.cpp ${CMAKE_CURRENT_LIST_DIR}/Reiter.h
  ${CMAKE_CURRENT_LIST_DIR}/Reiterliste.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fehlergrenze.cpp ${CMAKE_CURRENT_LIST_DIR}/Fehlergrenze.h
  ${CMAKE_CURRENT_LIST_DIR}/Hilfefenster.cpp ${CMAKE_CURRENT_LIST_DIR}/Hilfefenster.h
)
