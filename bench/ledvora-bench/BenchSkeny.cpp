// Scans and the eSpis check: the time from a row change in the invoice grid to its multi-page PDF
// scan shown in the dock, against reading and rendering the same scan alone; and the check of a
// year against eSpis per invoice asked, against a plain HTTP request of the same document.
#include "Measure.h"

#include "LifecycleFixture.h"
#include "MainWinFixture.h"
#include "app/Clock.h"
#include "data/KontrolaRegistrace.h"
#include "data/SkenyFaktury.h"
#include "data/Tdm.h"
#include "data/backend/SqlBackend.h"
#include "ui/main/SkenyDock.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QUrl>

#include <poppler-qt6.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace {

constexpr int kTries = 5;

// A PDF of `stran` pages of noise, which does not compress: a few MB.
QByteArray sumovePdf(int stran)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QPdfWriter w(&b);
    w.setResolution(150);
    QPainter p(&w);
    QRandomGenerator rng(7);
    for (int i = 0; i < stran; ++i) {
        if (i > 0)
            w.newPage();
        QImage img(1000, 1400, QImage::Format_RGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = 0xFF000000u | (rng.generate() & 0xFFFFFFu);
        }
        p.drawImage(QRect(0, 0, img.width(), img.height()), img);
    }
    p.end();
    return out;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void scanShow()
{
    const QString name = QStringLiteral("scan-show");
    ScriptedDialogs dialogs;
    dialogs.answerAlways(Dialogs::Answer::No); // the window's eSpis login, which is not there
    MainWinFixture mw;
    if (!mw.start(QStringLiteral("sqlite"))) {
        reportLine(name, QStringLiteral("skipped: the main window did not start"));
        return;
    }
    const QByteArray pdf = sumovePdf(3);
    TDataSet *f = mw.m->qrDfpFaktury;
    f->First();
    const QString guid = f->FieldByName(QStringLiteral("FakturaGuid"))->AsString();
    SkenyFaktury skeny(*mw.m->Backend());
    const qint64 id = skeny.Ulozit(guid, SkenyFaktury::Overit(QStringLiteral("faktura.pdf"), pdf, 64LL << 20), 1001);
    auto *dock = mw.w->findChild<SkenyDock *>(QStringLiteral("dockSkeny"));
    auto *obraz = dock->findChild<QLabel *>(QStringLiteral("lObrazSkenu"));
    dock->show();
    mw.w->show();
    QApplication::processEvents();

    std::vector<double> ours, raw;
    for (int i = 0; i < kTries; ++i) {
        f->Next(); // an invoice without scans
        QApplication::processEvents();
        if (!obraz->pixmap().isNull())
            qFatal("scan-show: the next invoice shows a scan");
        QElapsedTimer t;
        t.start();
        f->Prior();
        while (obraz->pixmap().isNull() && t.elapsed() < 10000)
            QApplication::processEvents();
        ours.push_back(t.nsecsElapsed() / 1e6);
        if (obraz->pixmap().isNull())
            qFatal("scan-show: the scan was not shown");

        t.restart();
        const QByteArray data = skeny.Data(id);
        const std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(data);
        const QImage page = doc && doc->numPages() > 0 ? doc->page(0)->renderToImage(150, 150) : QImage();
        raw.push_back(t.nsecsElapsed() / 1e6);
        if (page.isNull())
            qFatal("scan-show: poppler rendered nothing");
    }
    // LEDVORA_SNIMEK=<file.png>: a picture of the window with the dock beside the invoice.
    if (const QString snimek = qEnvironmentVariable("LEDVORA_SNIMEK"); !snimek.isEmpty()) {
        mw.w->resize(1600, 900);
        QApplication::processEvents();
        mw.w->grab().save(snimek);
    }
    report(name, median(ours), median(raw),
           QStringLiteral("pdf=%1MB pages=3 tries=%2 median raw=read+poppler-render").arg(pdf.size() / 1048576.0, 0, 'f', 1).arg(kTries));
}

// One blocking POST over a socket of its own; true for a 200 reply.
bool prostyPost(const QUrl &url, const QByteArray &telo)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(url.port()));
    bool ok = s >= 0 && ::inet_pton(AF_INET, url.host().toLatin1().constData(), &a.sin_addr) == 1 && ::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
    const QByteArray pozadavek = "POST " + url.path().toLatin1() + " HTTP/1.1\r\nHost: " + url.host().toLatin1() + "\r\nConnection: close\r\nContent-Type: text/xml\r\n"
                                 "Content-Length: " + QByteArray::number(telo.size()) + "\r\n\r\n" + telo;
    for (qsizetype sent = 0; ok && sent < pozadavek.size();) {
        const ssize_t n = ::send(s, pozadavek.constData() + sent, size_t(pozadavek.size() - sent), 0);
        ok = n > 0;
        sent += n;
    }
    QByteArray odpoved;
    char buf[16384];
    for (ssize_t n; ok && (n = ::recv(s, buf, sizeof buf, 0)) > 0;)
        odpoved.append(buf, n);
    if (s >= 0)
        ::close(s);
    return ok && odpoved.startsWith("HTTP/1.") && odpoved.mid(9, 3) == "200";
}

void espisCheck()
{
    const QString name = QStringLiteral("espis-check");
    Clock::setToday(QDate(2024, 3, 12));
    LifecycleFixture f;
    if (!f.start(QStringLiteral("sqlite"))) {
        reportLine(name, QStringLiteral("skipped: the book or the eSpis simulator did not start"));
        return;
    }
    for (int i = 1; i <= 40; ++i)
        f.postedInvoice(QStringLiteral("KR-%1").arg(i));
    std::vector<double> ours, raw;
    int asked = 0, total = 0;
    QByteArray telo;
    for (int i = 0; i < kTries; ++i) {
        KontrolaRegistrace k(*f.dm, 2024);
        QElapsedTimer t;
        t.start();
        if (!k.Spustit()) {
            reportLine(name, QStringLiteral("skipped: ") + k.Chyba());
            return;
        }
        while (k.Bezi())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const double ms = t.nsecsElapsed() / 1e6;
        const QList<QByteArray> poslane = f.sim.requests();
        total = k.Celkem();
        asked = total - int(std::count_if(k.Nalezy().begin(), k.Nalezy().end(), [](const KontrolaRegistrace::Nalez &n) {
                    return n.zjisteni == KontrolaRegistrace::Zjisteni::BezRegistrace;
                }));
        if (asked <= 0 || poslane.isEmpty() || !k.Chyba().isEmpty()) {
            reportLine(name, QStringLiteral("skipped: no invoice was asked about %1").arg(k.Chyba()));
            return;
        }
        ours.push_back(ms / asked);
        telo = poslane.last();
        t.restart();
        for (int j = 0; j < asked; ++j)
            if (!prostyPost(QUrl(f.sim.apiUrl(1)), telo))
                qFatal("espis-check: the plain request failed");
        raw.push_back(t.nsecsElapsed() / 1e6 / asked);
    }
    report(name, median(ours), median(raw),
           QStringLiteral("per-invoice ours=%5us raw=%6us invoices=%1 asked=%2 body=%3B tries=%4 median raw=one-connection POST per request")
               .arg(total)
               .arg(asked)
               .arg(telo.size())
               .arg(kTries)
               .arg(median(ours) * 1000, 0, 'f', 0)
               .arg(median(raw) * 1000, 0, 'f', 0));
}

const RegisterMeasure show{"scan-show", "a row change to its multi-page scan shown in the dock, against reading and rendering it alone", [] { scanShow(); }};
const RegisterMeasure check{"espis-check", "a year checked against eSpis per invoice, against a plain HTTP request", [] { espisCheck(); }};

} // namespace
