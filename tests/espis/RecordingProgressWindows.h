#pragma once

#include "app/ProgressWindow.h"

#include <QStringList>

// Wait windows that remember every text they were shown with.
class RecordingProgressWindows : public ProgressWindowFactory
{
public:
    RecordingProgressWindows() { setProgressWindowFactory(this); }
    ~RecordingProgressWindows() override { setProgressWindowFactory(nullptr); }

    class Window : public ProgressWindow
    {
    public:
        explicit Window(RecordingProgressWindows &owner) : m_owner(owner) { ++m_owner.alive; }
        ~Window() override { --m_owner.alive; }
        void setText(const QString &text) override { m_text = text; }
        QString text() const override { return m_text; }
        void showAndPaint() override { m_visible = true; m_owner.shownTexts.append(m_text); }
        void hide() override { m_visible = false; }
        bool isVisible() const override { return m_visible; }

    private:
        RecordingProgressWindows &m_owner;
        QString m_text;
        bool m_visible = false;
    };

    ProgressWindow *create() override { return new Window(*this); }

    QStringList shownTexts;
    int alive = 0;
};
