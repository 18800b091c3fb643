#pragma once

#include <QString>
#include <QStringList>

class Tdm;

// Finishes what an interrupted run left between the book and eSpis: every invoice of the chosen
// centre with a journal mark is settled by a search in eSpis. Registration pending: one live
// document with its ext_id gets its numbers written back, several keep the oldest and the others
// are cancelled, none is registered again (full rights only, else it is listed); one sent
// meanwhile (a book from before the send date was refused) is listed untouched. Cancellation
// pending: a cancelled or missing document lets the invoice go; a live one keeps it. What was
// done, and what could not be, is told in one message.
class ESpisObnova
{
public:
    explicit ESpisObnova(Tdm &dm) : m_dm(dm) {}

    // Marks younger than this, made by another user, belong to work that may still be running.
    static constexpr int CiziZnackaMinut = 15;

    // Settles the pending invoices and shows the message; the number of invoices in it.
    int Proved();
    // The lines of the last run's message.
    const QStringList &Zpravy() const { return m_zpravy; }

private:
    Tdm &m_dm;
    QStringList m_zpravy;
};
