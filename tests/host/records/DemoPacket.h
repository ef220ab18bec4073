#pragma once

#include <QJsonObject>
#include <QString>

// The demo packet that ships in the resources, and a plain loader for it: every row inserted with bound
// values in one transaction, so a row the schema cannot take fails the load.
QJsonObject demoPacketTables();
bool loadDemoPacket(QString* failure);
