list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Rtf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rtf.h
  ${CMAKE_CURRENT_LIST_DIR}/Zahl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Zahl.h
  ${CMAKE_CURRENT_LIST_DIR}/Format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Format.h
  ${CMAKE_CURRENT_LIST_DIR}/Daten.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Daten.h
  ${CMAKE_CURRENT_LIST_DIR}/Layout.h
  ${CMAKE_CURRENT_LIST_DIR}/JsonOrte.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JsonOrte.h
  ${CMAKE_CURRENT_LIST_DIR}/LayoutLaden.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Seiten.h
  ${CMAKE_CURRENT_LIST_DIR}/Messung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Messung.h
  ${CMAKE_CURRENT_LIST_DIR}/Setzer_p.h
  ${CMAKE_CURRENT_LIST_DIR}/Setzer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Umbruch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Barcode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Barcode.h
  ${CMAKE_CURRENT_LIST_DIR}/Maler.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Maler.h
  ${CMAKE_CURRENT_LIST_DIR}/RtfAusgabe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RtfAusgabe.h
  ${CMAKE_CURRENT_LIST_DIR}/Drucksystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Drucksystem.h
)
list(APPEND ORVENPOS_UI
  ${CMAKE_CURRENT_LIST_DIR}/CupsDrucksystem.cpp ${CMAKE_CURRENT_LIST_DIR}/CupsDrucksystem.h
  ${CMAKE_CURRENT_LIST_DIR}/Vorschau.cpp ${CMAKE_CURRENT_LIST_DIR}/Vorschau.h
  ${CMAKE_CURRENT_LIST_DIR}/Designer.cpp ${CMAKE_CURRENT_LIST_DIR}/Designer.h
  ${CMAKE_CURRENT_LIST_DIR}/Fenster.cpp ${CMAKE_CURRENT_LIST_DIR}/Fenster.h
)

# Barcodes are drawn from zint's vector output: bars stay sharp at any printer resolution.
find_path(ZINT_INCLUDE_DIR zint.h REQUIRED)
find_library(ZINT_LIBRARY zint REQUIRED)
include_directories(${ZINT_INCLUDE_DIR})
list(APPEND ORVENPOS_KERN_PKGS ${ZINT_LIBRARY})
