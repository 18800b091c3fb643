#pragma once

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class EspisReply;
class QDomElement;

// The state of one eSpis installation and its SPScmd commands: workers and their functional
// places, the open session, document types and documents.
class EspisBackend
{
public:
    // Takes the seed and resets to it; false with *error when the seed is malformed.
    bool loadSeed(const QJsonObject &seed, QString *error);
    void reset();

    // Answers one request body. *command receives the command element's name, *ok whether the
    // reply says ok="yes".
    QByteArray handle(const QByteArray &body, QString *command, bool *ok);

    QJsonArray documents() const;
    // Changes behind the client's back: a document's state (with a new timestamp), or the
    // document gone. False when there is no document with that sid.
    bool setDocumentState(qint64 sid, const QString &state);
    bool removeDocument(qint64 sid);

    // What a run leaves to the next one: documents, counters, the last timestamp. restore() takes
    // it over the seed (an empty object keeps the seed); false with *error when malformed.
    QJsonObject state() const;
    bool restore(const QJsonObject &state, QString *error);
    // Whether a command changed the state since the last call.
    bool takeChanged() { return std::exchange(m_changed, false); }

private:
    struct Place
    {
        qint64 sid = 0;
        int typPrvku = 0;
        QString kod, nazev, extId, zarazeni;
        QDate konecPlatnosti, platneOd, platneDo;
        qint64 lPozice = 0, rPozice = 0, parentId = 0, parentSid = 0;
        bool validOn(const QDate &day) const;
    };
    struct Worker
    {
        qint64 sid = 0;
        QStringList logins;
        QString osobniCislo, kod, nazev;
        QDate konecPlatnosti;
        qint64 defaultFm = 0;
        QList<Place> places;
        const Place *place(qint64 sid) const;
        const Place *place(const QString &kod) const;
    };
    struct Caller
    {
        const Worker *worker = nullptr;
        const Place *place = nullptr;
    };

    bool authorize(const QDomElement &command, Caller *caller, EspisReply *failure) const;
    const Worker *workerByLogin(const QString &login) const;
    const Worker *workerBySid(qint64 sid) const;
    QJsonObject *document(qint64 sid);
    QString nextTimestamp();

    EspisReply dispatch(const QDomElement &command);
    EspisReply login(const QDomElement &command);
    EspisReply logout(const QDomElement &command);
    EspisReply nacistFunkcniMista(const QDomElement &command);
    EspisReply nastavitFunkcniMisto(const QDomElement &command);
    EspisReply nacistZaznam(const QDomElement &command);
    EspisReply zalozitPisemnost(const QDomElement &command);
    EspisReply najitPisemnosti(const QDomElement &command);
    EspisReply zrusitPisemnost(const QDomElement &command);
    EspisReply doruceniPisemnosti(const QDomElement &command);

    QJsonObject m_seed;
    QList<Worker> m_workers;
    QList<QJsonObject> m_types;     // sid, kod, nazev
    QList<QJsonObject> m_documents;
    QString m_referencePrefix;
    QString m_uidPrefix;
    qint64 m_nextSid = 1;
    int m_nextReference = 1;
    int m_referenceYear = 0; // numbers start at 1 every year
    bool m_changed = false;
    qint64 m_sessionWorker = 0; // 0: no session
    qint64 m_sessionPlace = 0;
    QDateTime m_lastTimestamp;
};
