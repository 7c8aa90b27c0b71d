list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Kassenlade.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Kassenlade.h
  ${CMAKE_CURRENT_LIST_DIR}/Kundendisplay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Kundendisplay.h
  ${CMAKE_CURRENT_LIST_DIR}/Scanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Scanner.h
)
list(APPEND ORVENPOS_UI
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_tastatur.cpp ${CMAKE_CURRENT_LIST_DIR}/Tfrm_tastatur.h
  ${CMAKE_CURRENT_LIST_DIR}/Peripherieseiten.cpp ${CMAKE_CURRENT_LIST_DIR}/Peripherieseiten.h
)

# The serial customer display; the core needs no widgets for it.
list(APPEND ORVENPOS_KERN_PKGS Qt6::SerialPort)

# The display layout for the printer route: built in as the fallback, and
# beside the program (bin/Reports) for the data folder's copy.
qt_add_resources(ORVENPOS_DISPLAY_RCC ${CMAKE_CURRENT_LIST_DIR}/kundendisplay.qrc)
list(APPEND ORVENPOS_KERN ${ORVENPOS_DISPLAY_RCC})
configure_file(${CMAKE_SOURCE_DIR}/reports/Kundendisplay.json ${CMAKE_BINARY_DIR}/bin/Reports/Kundendisplay.json COPYONLY)
