#pragma once

#include <QString>

// The small always-on-top wait window ("Čekej ...") shown around long work.
// The windows supply the real one; below them only this interface is known.
class ProgressWindow
{
public:
    virtual ~ProgressWindow() = default;
    virtual void setText(const QString &text) = 0;
    virtual QString text() const = 0;
    virtual void showAndPaint() = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    // Long work that can stop asks this between its steps; a window with a cancel button says yes
    // once it was pressed.
    virtual bool cancelRequested() const { return false; }
    // Offers "Storno" and, while shown, keeps the user's input to itself (modal).
    virtual void setCancelable(bool /*on*/) {}
};

// A wait window without a screen: keeps its text and visibility (tests, tools).
class HeadlessProgressWindow final : public ProgressWindow
{
public:
    void setText(const QString &text) override { m_text = text; }
    QString text() const override { return m_text; }
    void showAndPaint() override { m_visible = true; }
    void hide() override { m_visible = false; }
    bool isVisible() const override { return m_visible; }

private:
    QString m_text;
    bool m_visible = false;
};

// Makes wait windows; the windows layer installs a factory of real ones.
class ProgressWindowFactory
{
public:
    virtual ~ProgressWindowFactory() = default;
    virtual ProgressWindow *create() = 0; // caller owns
};

ProgressWindow *createProgressWindow();
void setProgressWindowFactory(ProgressWindowFactory *factory);
