#pragma once

#include "app/SiteSettings.h"

#include <QString>

class ProgressWindow;

// What a run on an SQLite book does before opening it: the book and its staff directory narrowed to
// their owner, a damaged book offered its latest good backup, and the first start of a day takes
// the day's backup (the old ones beyond the site's days removed).
class EmbeddedBookGuard
{
public:
    EmbeddedBookGuard(const QString &book, const SiteSettings &site);

    // splash: hidden before a question; wait: shown while a long backup runs. Throws Exception with
    // the message that ends the program when the book is damaged and not restored. A backup that
    // cannot be written is told and the run goes on.
    void atStart(ProgressWindow *splash, ProgressWindow *wait) const;

private:
    // "ok", or what is wrong with the book or its staff directory.
    QString damage() const;
    void offerBackup(const QString &damage, ProgressWindow *splash) const;
    void dailyBackup(ProgressWindow *wait) const;

    QString m_book;
    SiteSettings m_site;
};
