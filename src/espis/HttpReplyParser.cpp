/*
 * Parses an HTTP reply incrementally as a state machine, so a reply may be split between feeds at
 * any byte. The owner calls start() before each reply, passes bytes to feed() until the result is
 * no longer NeedMore, and reports a disconnect through closed(). Both feed() and closed() act on
 * m_stage; run() moves it forward, consuming m_buf by advancing m_pos and collecting content in
 * m_body. The endings go through complete() or fail(), which set the stage to Done and drop the
 * buffer, and keepAlive() then tells whether the connection can be reused.
 */
#include "espis/HttpReplyParser.h"

#include <algorithm>

namespace {

bool equalsNoCase(QByteArrayView a, QByteArrayView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Matches the word anywhere in the text, so "chunked" is found in a list such as "gzip, chunked".
bool containsNoCase(QByteArrayView text, QByteArrayView word)
{
    for (qsizetype i = 0; i + word.size() <= text.size(); ++i)
        if (equalsNoCase(text.sliced(i, word.size()), word))
            return true;
    return false;
}

// Carriage returns are stripped too, because parseHead() splits at the line feed alone and leaves
// them at the line ends.
QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\r'))
        v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r'))
        v.chop(1);
    return v;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

HttpReplyParser::HttpReplyParser(qint64 maxBody) : m_maxBody(maxBody) {}

// Resets everything except the cap; a value left from the previous reply, such as m_length or
// m_scanned, would distort the parsing of the next one.
void HttpReplyParser::start(bool headRequest)
{
    m_headRequest = headRequest;
    m_stage = Stage::Head;
    m_result = Result::NeedMore;
    m_fault = Fault::None;
    m_buf.clear();
    m_pos = 0;
    m_scanned = 0;
    m_status = 0;
    m_close = false;
    m_chunked = false;
    m_length = -1;
    m_remaining = 0;
    m_trailer = 0;
    m_tooBig = false;
    m_stray = false;
    m_received = 0;
    m_body.clear();
}

bool HttpReplyParser::keepAlive() const
{
    return m_result == Result::Complete && !m_close && !m_tooBig && !m_stray;
}

HttpReplyParser::Result HttpReplyParser::feed(const QByteArray &bytes)
{
    m_received += bytes.size();
    // Bytes arriving after the end belong to no reply. They leave the result as it is but make
    // keepAlive() false.
    if (m_stage == Stage::Done) {
        m_stray = m_stray || !bytes.isEmpty();
        return m_result;
    }
    m_buf.append(bytes);
    return run();
}

HttpReplyParser::Result HttpReplyParser::closed()
{
    // Set even when the reply is already complete, since a closed connection cannot carry another
    // request.
    m_close = true;
    if (m_stage == Stage::Done)
        return m_result;
    if (m_stage == Stage::UntilClose)
        return complete();
    return fail(Fault::CutShort);
}

// Clearing m_buf invalidates the views taken from it, so callers must return without touching the
// head or line they were parsing.
HttpReplyParser::Result HttpReplyParser::fail(Fault fault)
{
    m_fault = fault;
    m_result = Result::Error;
    m_stage = Stage::Done;
    m_close = true;
    m_buf.clear();
    m_pos = 0;
    return m_result;
}

HttpReplyParser::Result HttpReplyParser::complete()
{
    // Leftover bytes have to be noted before the buffer is cleared below.
    m_stray = m_pos < m_buf.size();
    m_result = Result::Complete;
    m_stage = Stage::Done;
    m_buf.clear();
    m_pos = 0;
    return m_result;
}

// An oversized body ends as Complete, not Error, so status() stays usable and callers must check
// bodyTooBig(). The rest of the body is not read, which is why the connection has to close.
HttpReplyParser::Result HttpReplyParser::tooBig()
{
    m_tooBig = true;
    m_close = true;
    m_body.clear();
    return complete();
}

void HttpReplyParser::moveToBody(qint64 n)
{
    // The whole buffer is the body: shared, not copied.
    if (m_body.isEmpty() && m_pos == 0 && n == m_buf.size())
        m_body = m_buf;
    else
        m_body.append(m_buf.constData() + m_pos, qsizetype(n));
    m_pos += qsizetype(n);
}

// Offset from m_pos of the next CRLF, or -1; remembers how far it looked.
qsizetype HttpReplyParser::findLineEnd(const char *end)
{
    // m_scanned is relative to m_pos. The search steps back by the terminator's length less one to
    // catch a terminator split between feeds: after 10 bytes without the four-byte head end it
    // resumes at 7. A hit resets it to 0 because the caller then moves m_pos.
    const QByteArrayView p = pending();
    const qsizetype from = std::max<qsizetype>(0, m_scanned - qsizetype(qstrlen(end)) + 1);
    const qsizetype at = p.indexOf(QByteArrayView(end), from);
    m_scanned = at < 0 ? p.size() : 0;
    return at;
}

HttpReplyParser::Result HttpReplyParser::run()
{
    // In this loop "continue" goes on with the next stage using bytes already buffered, while
    // "break" leaves the switch to tidy the buffer and ask for more.
    for (;;) {
        switch (m_stage) {
        case Stage::Head: {
            const qsizetype end = findLineEnd("\r\n\r\n");
            // The limit is tested with and without a terminator, so an endless head is refused
            // while it is still arriving.
            if (end < 0 ? pending().size() > MaxHead : end > MaxHead)
                return fail(Fault::HeadTooLong);
            if (end < 0)
                return Result::NeedMore;
            const QByteArrayView head = pending().first(end);
            m_pos += end + 4;
            if (!parseHead(head))
                return m_result;
            if (m_status < 200) { // interim reply: the final one follows
                // Fields of the interim head are reset so that they cannot affect the final one; a
                // leftover length would clash with a different Content-Length there.
                m_status = 0;
                m_length = -1;
                m_chunked = false;
                m_close = false;
                continue;
            }
            // Decided before the length is looked at, because these replies may state a
            // Content-Length without sending a body.
            if (m_headRequest || m_status == 204 || m_status == 304)
                return complete();
            if (m_chunked) {
                m_stage = Stage::ChunkSize;
            } else if (m_length >= 0) {
                if (m_length > m_maxBody)
                    return tooBig();
                // A length of 0 also passes through the Length stage, which completes at once
                // without waiting for bytes.
                m_remaining = m_length;
                m_stage = Stage::Length;
            } else {
                m_close = true;
                m_stage = Stage::UntilClose;
            }
            continue;
        }
        case Stage::Length:
        case Stage::ChunkData: {
            const qint64 n = std::min<qint64>(m_remaining, pending().size());
            moveToBody(n);
            m_remaining -= n;
            if (m_remaining > 0)
                break;
            if (m_stage == Stage::Length)
                return complete();
            m_stage = Stage::ChunkEnd;
            continue;
        }
        case Stage::ChunkEnd: {
            const QByteArrayView p = pending();
            // Compares only what has arrived: a lone carriage return waits for its line feed,
            // whereas a wrong first byte fails immediately.
            if (!QByteArrayView("\r\n").startsWith(p.first(std::min<qsizetype>(2, p.size()))))
                return fail(Fault::BadChunk);
            if (p.size() < 2)
                break;
            m_pos += 2;
            m_stage = Stage::ChunkSize;
            continue;
        }
        case Stage::ChunkSize: {
            const qsizetype eol = findLineEnd("\r\n");
            if (eol < 0 ? pending().size() > MaxChunkLine : eol > MaxChunkLine)
                return fail(Fault::BadChunk);
            if (eol < 0)
                break;
            QByteArrayView line = pending().first(eol);
            const qsizetype ext = line.indexOf(';');
            if (ext >= 0)
                line = line.first(ext);
            line = trimmed(line);
            if (line.isEmpty() || std::any_of(line.begin(), line.end(), [](char c) { return hexValue(c) < 0; }))
                return fail(Fault::BadChunk);
            // Never more than the room left under the cap, so the size cannot overflow.
            const qint64 room = m_maxBody - m_body.size();
            qint64 n = 0;
            // For "1A" n goes from 1 to 26. A final size of 0 passes even when the body has filled
            // the cap exactly and room is 0.
            for (char c : line) {
                n = n * 16 + hexValue(c);
                if (n > room)
                    return tooBig();
            }
            m_pos += eol + 2;
            if (n == 0) {
                m_stage = Stage::Trailer;
            } else {
                m_remaining = n;
                m_stage = Stage::ChunkData;
            }
            continue;
        }
        case Stage::Trailer: {
            const qsizetype eol = findLineEnd("\r\n");
            // m_trailer adds up the lines already consumed, so many short trailer lines are
            // limited together, not one by one.
            if (m_trailer + (eol < 0 ? pending().size() : eol) > MaxHead)
                return fail(Fault::HeadTooLong);
            if (eol < 0)
                break;
            m_trailer += eol + 2;
            m_pos += eol + 2;
            // An empty line ends the trailer; without trailer fields it directly follows the
            // zero-size chunk line.
            if (eol == 0)
                return complete();
            continue;
        }
        case Stage::UntilClose: {
            const qsizetype n = pending().size();
            if (m_body.size() + n > m_maxBody)
                return tooBig();
            moveToBody(n);
            break;
        }
        case Stage::Done:
            return m_result;
        }
        // More bytes are needed; what was consumed is dropped.
        if (m_pos == m_buf.size()) {
            m_buf.clear();
            m_pos = 0;
        } else if (m_pos > 4096) {
            // Removing the consumed front shifts the remaining bytes, so it is put off until more
            // than 4096 have been consumed.
            m_buf.remove(0, m_pos);
            m_pos = 0;
        }
        return Result::NeedMore;
    }
}

bool HttpReplyParser::parseStatusLine(QByteArrayView line)
{
    // HTTP/1.x SP three digits [SP reason]
    line = trimmed(line);
    // The size test comes first because it guards the fixed positions read after it; "HTTP/1.1
    // 200" is the shortest accepted form, with 12 characters.
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isDigit(line.at(7)) || line.at(8) != ' '
        || !std::all_of(line.begin() + 9, line.begin() + 12, isDigit) || (line.size() > 12 && line.at(12) != ' '))
        return false;
    m_status = (line.at(9) - '0') * 100 + (line.at(10) - '0') * 10 + (line.at(11) - '0');
    if (m_status < 100)
        return false;
    // HTTP/1.0 closes by default and later versions stay open; a Connection header read afterwards
    // can override this.
    m_close = line.at(7) == '0';
    return true;
}

bool HttpReplyParser::parseContentLength(QByteArrayView value)
{
    value = trimmed(value);
    if (value.isEmpty() || !std::all_of(value.begin(), value.end(), isDigit))
        return false;
    // Anything above the cap counts as just above it.
    qint64 n = 0;
    for (char c : value) {
        n = n * 10 + (c - '0');
        if (n > m_maxBody) {
            // One above the cap is enough for run() to call tooBig(), and stopping here keeps a
            // long row of digits from overflowing n.
            n = m_maxBody + 1;
            break;
        }
    }
    // A repeated header is accepted only when it gives the same number.
    if (m_length >= 0 && m_length != n)
        return false;
    m_length = n;
    return true;
}

bool HttpReplyParser::parseHead(QByteArrayView head)
{
    qsizetype lineEnd = head.indexOf('\n');
    if (!parseStatusLine(lineEnd < 0 ? head : head.first(lineEnd))) {
        // Zeroed so that headSeen() stays false for a head that was refused.
        m_status = 0;
        fail(Fault::NotHttp);
        return false;
    }
    bool transferEncoding = false;
    while (lineEnd >= 0) {
        const qsizetype begin = lineEnd + 1;
        lineEnd = head.indexOf('\n', begin);
        const QByteArrayView line = head.sliced(begin, (lineEnd < 0 ? head.size() : lineEnd) - begin);
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or with nothing before it, are skipped and do not fail the reply.
        if (colon <= 0)
            continue;
        const QByteArrayView name = trimmed(line.first(colon)), value = trimmed(line.sliced(colon + 1));
        if (equalsNoCase(name, "content-length")) {
            if (!parseContentLength(value)) {
                m_status = 0;
                fail(Fault::BadLength);
                return false;
            }
        } else if (equalsNoCase(name, "transfer-encoding")) {
            transferEncoding = true;
            m_chunked = m_chunked || containsNoCase(value, "chunked");
        } else if (equalsNoCase(name, "connection")) {
            if (containsNoCase(value, "close"))
                m_close = true;
            else if (containsNoCase(value, "keep-alive"))
                m_close = false;
        }
    }
    // A transfer coding overrides any length; one other than chunked ends with the connection.
    if (transferEncoding)
        m_length = -1;
    return true;
}
