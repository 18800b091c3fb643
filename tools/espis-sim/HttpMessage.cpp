/*
 * Builds HTTP/1.1 replies and turns them into bytes for the socket. A caller starts from html(),
 * json() or a plain HttpResponse, may append extra headers, and calls serialize() last, because
 * the length and status line are computed from the fields at that moment.
 */
#include "HttpMessage.h"

namespace {

QByteArray reason(int status)
{
    // A code outside this list still gets a non-empty phrase, so 503 goes out as "503 Status".
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    default: return "Status";
    }
}

} // namespace

HttpResponse HttpResponse::html(int status, const QByteArray &title, const QByteArray &text)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    // Both arguments go into the markup as they are, so they must already be valid HTML.
    r.body = "<!DOCTYPE html>\r\n<html><head><title>" + title + "</title></head>\r\n<body><h1>" + title
             + "</h1>\r\n<p>" + text + "</p>\r\n<hr><address>Microsoft-IIS/10.0</address></body></html>\r\n";
    return r;
}

HttpResponse HttpResponse::json(const QByteArray &body, int status)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "application/json";
    r.body = body;
    return r;
}

QByteArray HttpResponse::serialize(bool keepAlive) const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    out += "Server: espis-sim\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    // The length counts bytes, not characters: "č" in UTF-8 counts as 2.
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
    for (const auto &h : headers)
        out += h.first + ": " + h.second + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}
