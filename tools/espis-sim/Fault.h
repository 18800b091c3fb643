#pragma once

#include "HttpMessage.h"

#include <QString>
#include <QVariantMap>

// How one application address misbehaves.
struct Fault
{
    enum class Mode { None, Refuse, Hang, Html, Broken, Okno, Error, Slow, Drop };

    Mode mode = Mode::None;
    QString code;
    QString description;
    int delayMs = 0;
    int count = -1;      // requests it applies to; -1 all
    QString afterCommand; // only for a fault waiting for a command

    // From the control body; false with *error for an unknown mode or a bad value.
    static bool fromMap(const QVariantMap &map, Fault *fault, QString *error);
    static QString modeName(Mode mode);

    bool active() const { return mode != Mode::None && count != 0; }
    // The canned reply of html, broken, okno and error.
    HttpResponse reply() const;
};
