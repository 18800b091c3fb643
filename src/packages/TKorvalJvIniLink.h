#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QSettings;
class TKorvalJvFormPlacement;

// Ties a component to a placement store: OnLoad runs when the store restores the window's
// placement, OnSave when it saves it.
class TKorvalJvIniLink : public QObject
{
    Q_OBJECT
public:
    explicit TKorvalJvIniLink(QObject *parent = nullptr) : QObject(parent) {}

    void SetStorage(TKorvalJvFormPlacement *storage);
    TKorvalJvFormPlacement *Storage() const { return m_storage; }
    // The storage object of the store; nullptr without one.
    QSettings *GetIniObject() const;

    std::function<void()> OnLoad, OnSave;

private:
    QPointer<TKorvalJvFormPlacement> m_storage;
    QList<QMetaObject::Connection> m_connections;
};
