#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <utility>

// Reads one HTTP/1.x reply from the bytes of a connection as they arrive: status line, headers,
// and a body by Content-Length, in chunks, or until the server closes. Every size the server
// states is checked against the body cap before it is used, so no reply can overflow a length or
// make the parser hold more than the cap. Interim 1xx replies are skipped.
class HttpReplyParser
{
public:
    enum class Result { NeedMore, Complete, Error };
    enum class Fault {
        None,
        NotHttp,     // the status line is not HTTP/1.x with a three-digit status
        HeadTooLong, // no end of the headers within MaxHead bytes
        BadLength,   // Content-Length not a number, or repeated with another value
        BadChunk,    // a chunk size that is no hex number, or a chunk not ended by CRLF
        CutShort,    // the connection closed before the reply was complete
    };

    static constexpr qsizetype MaxHead = 64 * 1024;    // status line and headers, and the trailer
    static constexpr qsizetype MaxChunkLine = 1024;    // one chunk-size line with its extensions

    explicit HttpReplyParser(qint64 maxBody);

    // Ready for the reply to the next request; a HEAD request's reply has no body.
    void start(bool headRequest);
    // Takes the next bytes of the connection.
    Result feed(const QByteArray &bytes);
    // The server closed the connection: a body until the close is complete now, anything else
    // unfinished is CutShort.
    Result closed();

    Result result() const { return m_result; }
    Fault fault() const { return m_fault; }
    bool headSeen() const { return m_status != 0; } // the final status line and headers were read
    int status() const { return m_status; }
    // The body exceeded the cap (stated or received); the body itself is then dropped.
    bool bodyTooBig() const { return m_tooBig; }
    // The connection may carry the next request: a complete reply that neither side closes and
    // that no stray bytes follow.
    bool keepAlive() const;
    const QByteArray &body() const { return m_body; }
    QByteArray takeBody() { return std::exchange(m_body, {}); }
    qint64 received() const { return m_received; } // bytes fed since start()

private:
    enum class Stage { Head, Length, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose, Done };

    Result run();
    bool parseHead(QByteArrayView head);
    bool parseStatusLine(QByteArrayView line);
    bool parseContentLength(QByteArrayView value);
    Result fail(Fault fault);
    Result complete();
    Result tooBig();
    void moveToBody(qint64 n);
    qsizetype findLineEnd(const char *end);
    QByteArrayView pending() const { return QByteArrayView(m_buf).sliced(m_pos); }

    const qint64 m_maxBody;
    bool m_headRequest = false;
    Stage m_stage = Stage::Head;
    Result m_result = Result::NeedMore;
    Fault m_fault = Fault::None;

    QByteArray m_buf;     // received, consumed up to m_pos
    qsizetype m_pos = 0;
    qsizetype m_scanned = 0; // where the search for the end of the head or a line goes on

    int m_status = 0;
    bool m_close = false;
    bool m_chunked = false;
    qint64 m_length = -1;    // Content-Length; -1 none
    qint64 m_remaining = 0;  // of the body or of the current chunk
    qsizetype m_trailer = 0; // trailer bytes so far
    bool m_tooBig = false;
    bool m_stray = false; // bytes followed the complete reply
    qint64 m_received = 0;
    QByteArray m_body;
};
