#pragma once

#include "support/EspisSimulator.h"
#include "espis/TESpis.h"
#include "espis/THttpKlient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTest>

// A client wired to a simulator as the invoice clerk of the seed ("uzivatel" at FM_UCTARNA_PHA).
struct EspisTestClient
{
    THttpKlient http;
    TESpis espis;

    EspisTestClient()
    {
        http.ConnectTimeoutMs = 3000;
        http.TimeoutMs = 15000;
        espis.HttpKlient = &http;
        espis.PrihlasovaciJmeno = QStringLiteral("uzivatel");
        espis.FunkcniMisto.kod = QStringLiteral("FM_UCTARNA_PHA");
    }
};

// Bodies the simulator received, decoded, with the address that received each.
inline QList<QPair<int, QString>> receivedRequests(EspisSimulator &sim)
{
    QList<QPair<int, QString>> out;
    for (const QJsonValue &v : sim.requestLog()) {
        const QJsonObject o = v.toObject();
        const QByteArray body = QByteArray::fromBase64(o.value(QStringLiteral("body")).toString().toLatin1());
        QStringDecoder decoder("windows-1250");
        out.append({o.value(QStringLiteral("address")).toInt(), decoder.decode(body)});
    }
    return out;
}

#define START_SIMULATOR(sim, addresses, seed)                                                                  \
    EspisSimulator sim;                                                                                        \
    if (!sim.start(addresses, seed))                                                                           \
        QSKIP(qPrintable(QStringLiteral("eSpis simulator cannot start: ") + sim.errorString()));
