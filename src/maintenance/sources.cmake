list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Ergebnis.h
  ${CMAKE_CURRENT_LIST_DIR}/SqliteDatei.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SqliteDatei.h
  ${CMAKE_CURRENT_LIST_DIR}/Kabinett.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Kabinett.h
  ${CMAKE_CURRENT_LIST_DIR}/Sicherung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Sicherung.h
  ${CMAKE_CURRENT_LIST_DIR}/Wiederherstellung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Wiederherstellung.h
  ${CMAKE_CURRENT_LIST_DIR}/PgSicherung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PgSicherung.h
  ${CMAKE_CURRENT_LIST_DIR}/Komprimierung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Komprimierung.h
  ${CMAKE_CURRENT_LIST_DIR}/Beschleunigung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Beschleunigung.h
  ${CMAKE_CURRENT_LIST_DIR}/Datenbankinitialisierung.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Datenbankinitialisierung.h
)
# Cabinet archives for backups and the hand-over to the tax adviser.
pkg_check_modules(GCAB REQUIRED IMPORTED_TARGET libgcab-1.0)
list(APPEND ORVENPOS_KERN_PKGS PkgConfig::GCAB)
# Delimited-text import and export, and the service panel for SQL statements.
list(APPEND ORVENPOS_KERN
  ${CMAKE_CURRENT_LIST_DIR}/Textdatei.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Textdatei.h
  ${CMAKE_CURRENT_LIST_DIR}/Datentransfer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Datentransfer.h
)
list(APPEND ORVENPOS_UI ${CMAKE_CURRENT_LIST_DIR}/SqlPanel.cpp ${CMAKE_CURRENT_LIST_DIR}/SqlPanel.h)
# The tab "Kasse beschleunigen" (also backup and restore) and the form "Datenbank leeren".
list(APPEND ORVENPOS_UI
  ${CMAKE_CURRENT_LIST_DIR}/BeschleunigenReiter.cpp ${CMAKE_CURRENT_LIST_DIR}/BeschleunigenReiter.h
  ${CMAKE_CURRENT_LIST_DIR}/Tfrm_datenbankinitialisieren.cpp ${CMAKE_CURRENT_LIST_DIR}/Tfrm_datenbankinitialisieren.h)
# Help pages, German (HTML) and every other language (HTMLE): beside the program, and
# built in for a program that finds no folder beside it.
file(GLOB ORVENPOS_HILFE RELATIVE ${CMAKE_SOURCE_DIR}/help CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/help/HTML/*
     ${CMAKE_SOURCE_DIR}/help/HTMLE/*)
set(ORVENPOS_HILFE_DATEIEN "")
foreach(seite ${ORVENPOS_HILFE})
  configure_file(${CMAKE_SOURCE_DIR}/help/${seite} ${CMAKE_BINARY_DIR}/bin/${seite} COPYONLY)
  string(APPEND ORVENPOS_HILFE_DATEIEN "    <file alias=\"${seite}\">${CMAKE_SOURCE_DIR}/help/${seite}</file>\n")
endforeach()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/hilfe.qrc
     CONTENT "<RCC>\n  <qresource prefix=\"/hilfe\">\n${ORVENPOS_HILFE_DATEIEN}  </qresource>\n</RCC>\n")
qt_add_resources(ORVENPOS_HILFE_RCC ${CMAKE_BINARY_DIR}/hilfe.qrc)
list(APPEND ORVENPOS_KERN ${ORVENPOS_HILFE_RCC})
