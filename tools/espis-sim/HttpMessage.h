#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>

// One parsed HTTP request.
struct HttpRequest
{
    QByteArray method;
    QByteArray path;   // without the query
    QByteArray query;
    QByteArray version;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// One HTTP response to be written.
struct HttpResponse
{
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;

    static HttpResponse html(int status, const QByteArray &title, const QByteArray &text);
    static HttpResponse json(const QByteArray &body, int status = 200);
    QByteArray serialize(bool keepAlive) const;
};
