/*
 * Turns cell values into packed column storage and back. Reset fixes the columns and comes first;
 * AppendRow then adds one slot to each column, and Set or a typed setter fills it and clears its
 * null bit. Whole-number values go through PackedInts, which widens when a value no longer fits. A
 * text goes through Entry and Code into its column's pool and the row keeps the resulting number,
 * an index or an address; UseOffsets moves a column from the first kind to the second. IntAt and
 * TextAt do not look at the null bit, so callers ask IsNull first.
 */
#include "data/dataset/TRecordStore.h"

#include <QDateTime>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace {
constexpr qint64 MsPerDay = 86400000;
// Texts kept once per column until this many distinct values, or longer while they stay fewer
// than half the rows; then every row points into the pool itself.
constexpr size_t DictionaryStart = 4096;

// The date and clock time are taken as they stand and no time zone is kept; unpackDateTime gives
// them back as local time.
qint64 packDateTime(const QDateTime &dt)
{
    return dt.date().toJulianDay() * MsPerDay + dt.time().msecsSinceStartOfDay();
}

QDateTime unpackDateTime(qint64 v)
{
    // Division truncates toward zero, so a negative value needs its day moved down to keep the
    // time of day positive: -1 gives day 0 with remainder -1, then day -1 and 86399999 ms, which
    // is 23:59:59.999.
    qint64 day = v / MsPerDay;
    if (v % MsPerDay < 0)
        --day;
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(v - day * MsPerDay)));
}

// The ranges are signed, so a difference of 127 takes one byte but 200 takes two.
int widthOf(qint64 delta)
{
    if (delta == 0)
        return 0;
    if (delta >= INT8_MIN && delta <= INT8_MAX)
        return 1;
    if (delta >= INT16_MIN && delta <= INT16_MAX)
        return 2;
    if (delta >= INT32_MIN && delta <= INT32_MAX)
        return 4;
    return 8;
}

// memcpy reads the number out of plain char storage without breaking aliasing or alignment rules.
// Widening to qint64 extends the sign, so the single byte 0xFF reads as -1.
template<typename T>
qint64 load(const char *at)
{
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template<typename T>
void store(char *at, qint64 v)
{
    const T t = T(v);
    std::memcpy(at, &t, sizeof t);
}

// At width 0 the address is not touched and the difference is 0.
qint64 loadWidth(const char *at, int width)
{
    switch (width) {
    case 1: return load<qint8>(at);
    case 2: return load<qint16>(at);
    case 4: return load<qint32>(at);
    case 8: return load<qint64>(at);
    default: return 0;
    }
}

void storeWidth(char *at, int width, qint64 v)
{
    switch (width) {
    case 1: store<qint8>(at, v); break;
    case 2: store<qint16>(at, v); break;
    case 4: store<qint32>(at, v); break;
    case 8: store<qint64>(at, v); break;
    default: break;
    }
}

constexpr quint32 ChunkLimit = 1 << 16;

// Lower-case digits give -1, so a lower-case GUID is kept as plain text. Packed, it would come
// back in upper case.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex) as its 16 bytes.
bool packGuid(const char *s, qsizetype size, char *out)
{
    if (size != 38 || s[0] != '{' || s[37] != '}')
        return false;
    int n = 0;
    for (int i = 1; i < 37; ++i) {
        // The digit groups of 8, 4, 4, 4 and 12 all have even length, so a pair never straddles a
        // dash, and the 32 digits fill exactly the 16 bytes of out.
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (s[i] != '-')
                return false;
            continue;
        }
        const int hi = hexValue(s[i]), lo = hexValue(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out[n++] = char(hi << 4 | lo);
        ++i;
    }
    return true;
}

QString unpackGuid(const char *bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    char text[38];
    int t = 0;
    text[t++] = '{';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[t++] = '-';
        // The cast matters where char is signed: a byte such as 0xA5 would otherwise index the
        // table with a negative number.
        text[t++] = hex[quint8(bytes[i]) >> 4];
        text[t++] = hex[quint8(bytes[i]) & 15];
    }
    text[t++] = '}';
    return QString::fromLatin1(text, t);
}

// New texts are hashed through Entry::Hash and pooled ones from their stored bytes. Both must
// agree or Code would miss a text it already has. Mixing in head sets a packed GUID apart from a
// 16-byte text with equal bytes.
size_t hashOf(const char *bytes, qsizetype size, quint64 head)
{
    return std::hash<std::string_view>()(std::string_view(bytes, size_t(size))) ^ size_t(head);
}

// The head of a pool entry: the size of its bytes times two, plus one for a packed GUID.
quint64 readHead(const char *at, const char **bytes)
{
    quint64 head = 0;
    int shift = 0;
    quint8 b;
    do {
        b = quint8(*at++);
        head |= quint64(b & 0x7f) << shift;
        shift += 7;
    } while (b & 0x80);
    *bytes = at;
    return head;
}
} // namespace

// A text as the pool keeps it.
struct TRecordStore::Entry
{
    // body points either at the caller's bytes or into this object's own packed array, so an Entry
    // must not be copied or outlive the text. The head is written seven bits a byte, low bits
    // first: a 100-byte text has head 200, written 0xC8 0x01.
    Entry(const char *utf8, qsizetype size)
    {
        const bool guid = packGuid(utf8, size, packed);
        body = guid ? packed : utf8;
        bodySize = guid ? 16 : size;
        head = quint64(bodySize) << 1 | (guid ? 1 : 0);
        quint64 n = head;
        do {
            const quint8 b = quint8(n & 0x7f);
            n >>= 7;
            headBytes[headSize++] = char(n ? b | 0x80 : b);
        } while (n);
    }
    size_t Hash() const { return hashOf(body, bodySize, head); }
    // Equal heads mean equal body sizes, so the second memcmp stays within the pooled entry.
    bool Equals(const char *at) const
    {
        return std::memcmp(at, headBytes, size_t(headSize)) == 0 && std::memcmp(at + headSize, body, size_t(bodySize)) == 0;
    }
    char packed[16];
    const char *body;
    qsizetype bodySize;
    quint64 head;
    char headBytes[10];
    int headSize = 0;
};

// ---- packed integers

void TRecordStore::PackedInts::Append()
{
    // The new bytes are zero, so an unset row reads as the base. At width 0 no byte is added and
    // m_count alone remembers the row for Widen.
    m_bytes.resize(m_bytes.size() + size_t(m_width));
    ++m_count;
}

qint64 TRecordStore::PackedInts::At(int i) const
{
    // The sum goes through quint64 because signed overflow is undefined. With the lowest qint64 as
    // base and the highest as value, the difference wraps to -1, fits one byte, and wraps back
    // here.
    return qint64(quint64(m_base) + quint64(loadWidth(m_bytes.data() + size_t(i) * size_t(m_width), m_width)));
}

void TRecordStore::PackedInts::Set(int i, qint64 v)
{
    if (!m_hasBase) {
        // The rows before are all unset: any base reads them alike.
        m_base = v;
        m_hasBase = true;
    }
    const qint64 delta = qint64(quint64(v) - quint64(m_base));
    // With base 1000, the value 1000 needs no bytes, 1100 widens the column to one byte a row and
    // 1200 to two. The width does not shrink when a wide value is overwritten.
    const int width = widthOf(delta);
    if (width > m_width)
        Widen(width);
    storeWidth(m_bytes.data() + size_t(i) * size_t(m_width), m_width, delta);
}

void TRecordStore::PackedInts::Widen(int width)
{
    std::vector<char> wider(size_t(m_count) * size_t(width));
    for (int i = 0; i < m_count; ++i)
        storeWidth(wider.data() + size_t(i) * size_t(width), width,
                   loadWidth(m_bytes.data() + size_t(i) * size_t(m_width), m_width));
    // The row capacity already grown is carried over, recounted in the new width. The max keeps a
    // column of width 0 from dividing by zero.
    wider.reserve(m_bytes.capacity() / size_t(std::max(m_width, 1)) * size_t(width));
    m_bytes = std::move(wider);
    m_width = width;
}

// ---- store

void TRecordStore::Reset(const std::vector<TFieldType> &types)
{
    m_columns.clear();
    m_columns.resize(types.size());
    for (size_t i = 0; i < types.size(); ++i) {
        Column &c = m_columns[i];
        c.type = types[i];
        if (c.type == TFieldType::String) {
            // The empty text must go in first: code 0 then means it both as an index and as an
            // address, which Code and rows without a text rely on.
            AddToPool(c, Entry("", 0)); // address 0
            c.entries.push_back(0);
        }
    }
    m_rows = 0;
}

void TRecordStore::Clear()
{
    std::vector<TFieldType> types;
    for (const Column &c : m_columns)
        types.push_back(c.type);
    Reset(types);
}

void TRecordStore::Reserve(int rows)
{
    // PackedInts are left out, since their bytes per row are not known until values arrive.
    for (Column &c : m_columns) {
        c.nulls.reserve(size_t(rows) / 64 + 1);
        if (c.type == TFieldType::Float)
            c.reals.reserve(size_t(rows));
    }
}

int TRecordStore::AppendRow()
{
    // A word holds the null bits of 64 rows, so rows 0, 64, 128 and so on start a new one with all
    // bits set.
    const bool newWord = (m_rows & 63) == 0;
    for (Column &c : m_columns) {
        if (newWord)
            c.nulls.push_back(~quint64(0));
        if (c.type == TFieldType::Float) {
            c.reals.push_back(0);
        } else {
            c.ints.Append();
            if (c.type == TFieldType::DateTime)
                c.msecs.Append();
        }
    }
    return m_rows++;
}

qint64 TRecordStore::IntAt(int row, int col) const
{
    const Column &c = m_columns[col];
    if (c.type == TFieldType::DateTime)
        return c.ints.At(row) * MsPerDay + c.msecs.At(row);
    return c.ints.At(row);
}

const char *TRecordStore::At(const Column &c, qint64 address)
{
    return c.chunks[size_t(address >> 16)].get() + (address & 0xffff);
}

QString TRecordStore::TextAt(int row, int col) const
{
    const Column &c = m_columns[col];
    const qint64 code = c.ints.At(row);
    const char *bytes = nullptr;
    const quint64 head = readHead(At(c, c.distinct ? code : c.entries[size_t(code)]), &bytes);
    if (head & 1)
        return unpackGuid(bytes);
    return QString::fromUtf8(bytes, qsizetype(head >> 1));
}

void TRecordStore::SetInt(int row, int col, qint64 v)
{
    Column &c = m_columns[col];
    if (c.type == TFieldType::DateTime) {
        // Rounded down as in unpackDateTime, so the milliseconds stay within 0 to 86399999 and
        // need at most four bytes a row.
        qint64 day = v / MsPerDay;
        if (v % MsPerDay < 0)
            --day;
        c.ints.Set(row, day);
        c.msecs.Set(row, v - day * MsPerDay);
    } else {
        c.ints.Set(row, v);
    }
    ClearNull(c, row);
}

void TRecordStore::SetReal(int row, int col, double v)
{
    Column &c = m_columns[col];
    c.reals[size_t(row)] = v;
    ClearNull(c, row);
}

quint32 TRecordStore::AddToPool(Column &c, const Entry &e)
{
    const quint32 need = quint32(e.headSize + e.bodySize);
    // Chunk sizes run 256, 512 and on to 65536, which keeps an offset within the low 16 bits of
    // the address. Space left at the end of an earlier chunk stays unused.
    if (c.chunks.empty() || c.chunkUsed + need > c.chunkSize) {
        // Chunks grow to 64 KiB; a longer text gets a chunk of its own.
        c.chunkSize = std::max(need, std::min(ChunkLimit, std::max(256u, c.chunkSize * 2)));
        c.chunks.emplace_back(new char[c.chunkSize]);
        c.chunkUsed = 0;
    }
    const quint32 address = quint32(c.chunks.size() - 1) << 16 | c.chunkUsed;
    char *at = c.chunks.back().get() + c.chunkUsed;
    std::memcpy(at, e.headBytes, size_t(e.headSize));
    std::memcpy(at + e.headSize, e.body, size_t(e.bodySize));
    c.chunkUsed += need;
    if (need > ChunkLimit)
        c.chunkUsed = c.chunkSize; // the next text starts a new chunk
    return address;
}

qint64 TRecordStore::Code(Column &c, const char *utf8, qsizetype size)
{
    if (size == 0)
        return 0; // the empty text, first entry and address alike
    const Entry entry(utf8, size);
    // A column of addresses is not searched: a repeated text is stored again.
    if (c.distinct)
        return AddToPool(c, entry);
    // The table stays at most half full, so the probe below ends at a free bucket. It starts with
    // 64 buckets and doubles once there are 32 entries. Entry 0 is left out because the empty text
    // returned earlier.
    if (c.entries.size() * 2 >= c.buckets.size()) {
        std::vector<quint32> buckets(std::max<size_t>(64, c.buckets.size() * 2));
        const size_t mask = buckets.size() - 1;
        for (size_t e = 1; e < c.entries.size(); ++e) {
            const char *bytes = nullptr;
            const quint64 head = readHead(At(c, c.entries[e]), &bytes);
            size_t b = hashOf(bytes, qsizetype(head >> 1), head) & mask;
            while (buckets[b])
                b = (b + 1) & mask;
            buckets[b] = quint32(e + 1);
        }
        c.buckets = std::move(buckets);
    }
    const size_t mask = c.buckets.size() - 1;
    size_t b = entry.Hash() & mask;
    for (; c.buckets[b]; b = (b + 1) & mask) {
        const quint32 e = c.buckets[b] - 1;
        if (entry.Equals(At(c, c.entries[e])))
            return e;
    }
    const quint32 e = quint32(c.entries.size());
    c.entries.push_back(AddToPool(c, entry));
    c.buckets[b] = e + 1;
    return e;
}

// Distinct values are too many to keep once: every row gets its address.
void TRecordStore::UseOffsets(Column &c)
{
    // Null rows need no test: they too hold a valid index, 0 or the column's base.
    for (int r = 0; r < m_rows; ++r)
        c.ints.Set(r, c.entries[size_t(c.ints.At(r))]);
    c.distinct = true;
    std::vector<quint32>().swap(c.entries);
    std::vector<quint32>().swap(c.buckets);
}

void TRecordStore::SetTextUtf8(int row, int col, const char *utf8, qsizetype size)
{
    Column &c = m_columns[col];
    c.ints.Set(row, Code(c, utf8, size));
    ClearNull(c, row);
    // Tested after the row has its code, so UseOffsets converts this row as well. With 5000
    // entries a column of 8000 rows switches, one of 12000 does not.
    if (!c.distinct && c.entries.size() > DictionaryStart && c.entries.size() * 2 > size_t(m_rows))
        UseOffsets(c);
}

void TRecordStore::SetText(int row, int col, QStringView v)
{
    const QByteArray utf8 = v.toUtf8();
    SetTextUtf8(row, col, utf8.constData(), utf8.size());
}

// The old value stays in the column; the bit alone hides it.
void TRecordStore::SetNull(int row, int col)
{
    m_columns[col].nulls[size_t(row) >> 6] |= quint64(1) << (row & 63);
}

void TRecordStore::Set(int row, int col, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        SetNull(row, col);
        return;
    }
    switch (m_columns[col].type) {
    case TFieldType::String: SetText(row, col, value.toString()); break;
    case TFieldType::Float: SetReal(row, col, value.toDouble()); break;
    case TFieldType::Currency: SetInt(row, col, value.value<Currency>().scaled()); break;
    case TFieldType::DateTime: SetInt(row, col, packDateTime(value.toDateTime())); break;
    case TFieldType::Boolean: SetInt(row, col, value.toBool() ? 1 : 0); break;
    default: SetInt(row, col, value.toLongLong()); break;
    }
}

QVariant TRecordStore::Get(int row, int col) const
{
    if (IsNull(row, col))
        return {};
    const Column &c = m_columns[col];
    switch (c.type) {
    case TFieldType::String: return TextAt(row, col);
    case TFieldType::Float: return c.reals[size_t(row)];
    case TFieldType::Currency: return QVariant::fromValue(Currency::fromScaled(c.ints.At(row)));
    case TFieldType::DateTime: return unpackDateTime(IntAt(row, col));
    case TFieldType::Boolean: return c.ints.At(row) != 0;
    case TFieldType::LargeInt: return qlonglong(c.ints.At(row));
    default: return int(c.ints.At(row));
    }
}
