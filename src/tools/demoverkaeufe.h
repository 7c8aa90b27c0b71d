#pragma once
#include <QString>

// Sales of the past `tage` days in the data folder's shop: `anzahl` sales
// spread over the days, each rung up by scanning and completed by the
// register's own core, each day ended by its daily closing. Nothing happens
// when the shop has sales already. Returns the number of sales made.
int DemoverkaeufeAnlegen(const QString& datenordner, const QString& iniDatei, int anzahl, int tage);
