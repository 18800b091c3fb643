#pragma once

#include "espis/THttpKlient.h"
#include "espis/TURLArray.h"

#include <QString>

class QObject;

// Fetches the list of eSpis application servers from the intranet service (HTTP GET, basic
// authentication) and derives the school and production service URL of each listed server.
// Both lists are emptied first. Throws EAbort carrying one of the three Czech failure messages.
void NacistSeznamServeru(QObject *owner, const QString &url, const QString &uzivatel, const QString &heslo,
                         TURLArray &skolniUrls, TURLArray &produkcniUrls,
                         qint64 timeoutMs = THttpKlient::VychoziTimeoutMs);

// Service URL of the school installation for a listed server address.
QString SkolniUrlServeru(const QString &adresa);
// Service URL of the production installation for a listed server address.
QString ProdukcniUrlServeru(const QString &adresa);

namespace SeznamServeru {
inline const QString ChybaPripojeni = QStringLiteral(
    "Nepodařilo se načíst seznam aplikačních serverů eSpisu.\r\nPravděpodobně nefunguje připjení k intranetu.");
inline const QString ChybaDokumentu = QStringLiteral(
    "Nepodařilo se načíst seznam aplikačních serverů eSpisu.\r\nTo může být způsobeno špatnou URL Adresou nebo "
    "špatnou autorizací.");
inline const QString ChybaKorene = QStringLiteral(
    "Nepodařilo se načíst seznam aplikačních serverů eSpisu.\r\nVrácený XML Dokument nemá element ArrayOfString.");
} // namespace SeznamServeru
